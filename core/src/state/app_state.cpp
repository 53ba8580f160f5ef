#include "state/app_state.h"

namespace veldrix::state {

Result<PendingApply, json::ReadError> read_record(const json::Value& value, PendingApply*) {
    json::RecordReader reader(value, "struct PendingApply", {"snapshot", "servers"});
    PendingApply pending;
    reader.read("snapshot", pending.snapshot);
    reader.read("servers", pending.servers);
    return reader.finish(std::move(pending));
}

Result<AppState, json::ReadError> read_record(const json::Value& value, AppState*) {
    // The array form is older than "pending_apply": four or five values.
    json::RecordReader reader(
        value, "struct AppState",
        {"connected", "applied", "servers", "applied_at", "known_servers", "pending_apply"}, 4, 5);
    AppState state;
    reader.read("connected", state.connected);
    reader.read("applied", state.applied, json::Presence::Optional);
    reader.read("servers", state.servers);
    reader.read("applied_at", state.applied_at, json::Presence::Optional);
    reader.read("known_servers", state.known_servers, json::Presence::Defaulted);
    reader.read("pending_apply", state.pending_apply, json::Presence::Optional);
    if (auto done = reader.finish(); !done) {
        return fail(done.error());
    }
    return state;
}

json::Value to_json_value(const AppState& state) {
    json::Value out = json::Value::object();
    out["connected"] = state.connected;
    out["applied"] = state.applied ? dns::to_json_value(*state.applied) : json::Value(nullptr);
    out["servers"] = state.servers;
    out["applied_at"] = state.applied_at ? json::Value(*state.applied_at) : json::Value(nullptr);
    out["known_servers"] = state.known_servers;
    if (state.pending_apply) {
        json::Value pending = json::Value::object();
        pending["snapshot"] = dns::to_json_value(state.pending_apply->snapshot);
        pending["servers"] = state.pending_apply->servers;
        out["pending_apply"] = std::move(pending);
    }
    return out;
}

}  // namespace veldrix::state
