#include "adapter_records.h"

#include <algorithm>
#include <utility>

#include "known_servers.h"

namespace veldrix::commands {

namespace {

bool is_for(const state::PendingApply& record, std::string_view guid) {
    return record.snapshot.guid == guid;
}

void clear_connection(state::AppState& state) {
    state.connected = false;
    state.applied.reset();
    state.servers.clear();
    state.applied_at.reset();
}

void erase_other_adapter(state::AppState& state, std::string_view guid) {
    auto& others = state.other_adapters;
    others.erase(std::remove_if(others.begin(), others.end(),
                                [&](const auto& record) { return is_for(record, guid); }),
                 others.end());
}

}  // namespace

std::vector<std::string> recorded_adapters(const state::AppState& state) {
    std::vector<std::string> guids;
    const auto add = [&](const std::string& guid) {
        if (std::find(guids.begin(), guids.end(), guid) == guids.end()) {
            guids.push_back(guid);
        }
    };
    if (state.applied) {
        add(state.applied->guid);
    }
    if (state.pending_apply) {
        add(state.pending_apply->snapshot.guid);
    }
    for (const auto& record : state.other_adapters) {
        add(record.snapshot.guid);
    }
    return guids;
}

std::optional<state::PendingApply> record_of(const state::AppState& state, std::string_view guid) {
    if (state.pending_apply && is_for(*state.pending_apply, guid)) {
        return state.pending_apply;
    }
    for (const auto& record : state.other_adapters) {
        if (is_for(record, guid)) {
            return record;
        }
    }
    if (state.applied && state.applied->guid == guid) {
        return state::PendingApply{
            *state.applied, state.servers.empty() ? known_dns_servers(state) : state.servers};
    }
    return std::nullopt;
}

void put_under_way(state::AppState& state, state::PendingApply record) {
    if (state.pending_apply && !is_for(*state.pending_apply, record.snapshot.guid)) {
        keep_other_adapter(state, *state.pending_apply);
    }
    erase_other_adapter(state, record.snapshot.guid);
    state.pending_apply = std::move(record);
}

void keep_other_adapter(state::AppState& state, state::PendingApply record) {
    record.request.reset();
    auto& others = state.other_adapters;
    const auto same = std::find_if(others.begin(), others.end(), [&](const auto& kept) {
        return is_for(kept, record.snapshot.guid);
    });
    if (same != others.end()) {
        *same = std::move(record);
    } else {
        others.push_back(std::move(record));
    }
}

void forget_adapter(state::AppState& state, std::string_view guid) {
    if (state.pending_apply && is_for(*state.pending_apply, guid)) {
        state.pending_apply.reset();
    }
    erase_other_adapter(state, guid);
    if (state.applied && state.applied->guid == guid) {
        clear_connection(state);
    }
}

void end_connection(state::AppState& state) {
    // A connect left under way on the same adapter keeps the record where it is.
    if (state.applied &&
        !(state.pending_apply && is_for(*state.pending_apply, state.applied->guid))) {
        keep_other_adapter(state, *record_of(state, state.applied->guid));
    }
    clear_connection(state);
}

}  // namespace veldrix::commands
