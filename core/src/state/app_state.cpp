#include "state/app_state.h"

namespace veldrix::state {

Result<PendingApply, json::ReadError> read_record(const json::Value& value, PendingApply*) {
    json::RecordReader reader(value, "struct PendingApply", {"snapshot", "servers", "request"}, 2,
                              3);
    PendingApply pending;
    reader.read("snapshot", pending.snapshot);
    reader.read("servers", pending.servers);
    reader.read("request", pending.request, json::Presence::Optional);
    return reader.finish(std::move(pending));
}

Result<AppState, json::ReadError> read_record(const json::Value& value, AppState*) {
    // The array form is older than "pending_apply": four or five values.
    json::RecordReader reader(value, "struct AppState",
                              {"connected", "applied", "servers", "applied_at", "known_servers",
                               "pending_apply", "other_adapters"},
                              4, 5);
    AppState state;
    reader.read("connected", state.connected);
    reader.read("applied", state.applied, json::Presence::Optional);
    reader.read("servers", state.servers);
    reader.read("applied_at", state.applied_at, json::Presence::Optional);
    reader.read("known_servers", state.known_servers, json::Presence::Defaulted);
    reader.read("pending_apply", state.pending_apply, json::Presence::Optional);
    reader.read("other_adapters", state.other_adapters, json::Presence::Defaulted);
    if (auto done = reader.finish(); !done) {
        return fail(done.error());
    }
    return state;
}

namespace {

json::Value to_json_value(const PendingApply& record) {
    json::Value out = json::Value::object();
    out["snapshot"] = dns::to_json_value(record.snapshot);
    out["servers"] = record.servers;
    if (record.request) {
        out["request"] = *record.request;
    }
    return out;
}

}  // namespace

json::Value to_json_value(const AppState& state) {
    json::Value out = json::Value::object();
    out["connected"] = state.connected;
    out["applied"] = state.applied ? dns::to_json_value(*state.applied) : json::Value(nullptr);
    out["servers"] = state.servers;
    out["applied_at"] = state.applied_at ? json::Value(*state.applied_at) : json::Value(nullptr);
    out["known_servers"] = state.known_servers;
    if (state.pending_apply) {
        out["pending_apply"] = to_json_value(*state.pending_apply);
    }
    if (!state.other_adapters.empty()) {
        json::Value others = json::Value::array();
        for (const auto& record : state.other_adapters) {
            others.push_back(to_json_value(record));
        }
        out["other_adapters"] = std::move(others);
    }
    return out;
}

}  // namespace veldrix::state
