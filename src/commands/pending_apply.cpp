#include "pending_apply.h"

#include <utility>

#include "applied_at.h"
#include "dns/dns_control.h"
#include "known_servers.h"

namespace veldrix::commands {

state::AppState settle_pending_apply(const AppContext& context, state::AppState state) {
    if (!state.pending_apply) {
        return state;
    }
    state::PendingApply pending = *std::move(state.pending_apply);
    state.pending_apply.reset();
    const auto configured = context.system->dns_backend()->get_dns(pending.snapshot.guid);
    if (!configured) {
        const auto& error = configured.error();
        const bool gone =
            error.kind == dns::DnsError::Kind::Win32 && error.code == dns::kWin32ErrorNotFound;
        if (!gone) {
            state.pending_apply = std::move(pending);
        }
        return state;
    }
    const auto current = dns::split_servers(configured->value_or(std::string()));
    if (!dns::contains_any_server(current, pending.servers)) {
        return state;
    }
    state::AppState connected;
    connected.connected = true;
    connected.applied = std::move(pending.snapshot);
    connected.servers = std::move(pending.servers);
    connected.applied_at = applied_at_text(context.system->wall_now());
    connected.known_servers = std::move(state.known_servers);
    append_missing(connected.known_servers, connected.servers);
    return connected;
}

std::optional<dns::AdapterDns> snapshot_recorded_for(const state::AppState& state,
                                                     std::string_view guid) {
    if (state.pending_apply && state.pending_apply->snapshot.guid == guid) {
        return state.pending_apply->snapshot;
    }
    if (state.applied && state.applied->guid == guid) {
        return state.applied;
    }
    return std::nullopt;
}

}  // namespace veldrix::commands
