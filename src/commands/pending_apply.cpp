#include "pending_apply.h"

#include <utility>

#include "adapter_records.h"
#include "applied_at.h"
#include "known_servers.h"
#include "previous_setting.h"

namespace veldrix::commands {

namespace {

bool is_active(const AppContext& context, const std::string& guid) {
    const auto active = context.system->dns_backend()->active_adapter();
    return active && active->guid == guid;
}

}  // namespace

state::AppState settle_pending_apply(const AppContext& context, state::AppState state) {
    if (!state.pending_apply) {
        return state;
    }
    const auto pending = *state.pending_apply;
    const auto known = known_dns_servers(state);
    switch (adapter_carries(context, pending.snapshot.guid, known)) {
        case AdapterCarries::Unknown:
            return state;
        case AdapterCarries::NoServiceServer:
            state.pending_apply.reset();
            return state;
        case AdapterCarries::ServiceServer:
            break;
    }
    const bool other_adapter_applied =
        state.applied && state.applied->guid != pending.snapshot.guid;
    if (other_adapter_applied && state.connected && is_active(context, state.applied->guid)) {
        state.pending_apply.reset();
        keep_other_adapter(state, pending);
        return state;
    }
    state::AppState connected;
    connected.other_adapters = state.other_adapters;
    forget_adapter(connected, pending.snapshot.guid);  // its record is the applied one now
    connected.connected = true;
    connected.applied = pending.snapshot;
    connected.servers = pending.servers;
    connected.applied_at = applied_at_text(context.system->wall_now());
    connected.known_servers = state.known_servers;
    append_missing(connected.known_servers, connected.servers);
    if (other_adapter_applied &&
        adapter_carries(context, state.applied->guid, known) != AdapterCarries::NoServiceServer) {
        keep_other_adapter(connected, *record_of(state, state.applied->guid));
    }
    return connected;
}

}  // namespace veldrix::commands
