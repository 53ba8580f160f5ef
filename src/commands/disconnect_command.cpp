#include "disconnect_command.h"

#include <mutex>
#include <utility>

#include "active_adapter_dns.h"
#include "common/debug_text.h"
#include "dns/dns_control.h"
#include "elevated_dns_op.h"
#include "known_servers.h"
#include "log/log.h"
#include "pending_apply.h"
#include "state/state_file.h"

namespace veldrix::commands {

namespace {

constexpr char kRestoreFailedText[] = "بازگردانی DNS ناموفق بود.";

Status<std::string> restore(const AppContext& context, std::vector<std::string> servers,
                            const dns::AdapterDns& snapshot) {
    auto restored = run_elevated_dns_op(context, elevation::ElevationOp::Restore,
                                        std::move(servers), snapshot, kDnsChangeNeedsAdminText);
    if (!restored) {
        return fail(std::move(restored.error().text));
    }
    if (!restored->ok) {
        auto failure = restored->error.value_or(kRestoreFailedText);
        log::error(log::commands_target, "DNS restore failed on " +
                                             text::escape_controls(snapshot.friendly_name) + ": " +
                                             text::escape_controls(failure));
        return fail(std::move(failure));
    }
    return {};
}

// Takes the service's servers off the active adapter when it still carries one; true when it did.
Result<bool, std::string> take_service_servers_off(const AppContext& context,
                                                   const state::AppState& state,
                                                   const std::optional<ActiveAdapterDns>& active) {
    const auto known = known_dns_servers(state);
    if (!active || !dns::contains_any_server(active->current, known)) {
        return false;
    }
    const auto plan = dns::choose_snapshot(snapshot_recorded_for(state, active->adapter.guid),
                                           active->adapter, active->current, known);
    auto restored = restore(context, known, plan);
    if (!restored) {
        return fail(std::move(restored.error()));
    }
    return true;
}

}  // namespace

CommandResult disconnect_command(app::AppHandle&, const AppContext& shared) {
    const auto context = clone_context(shared);
    std::lock_guard lock(*context.dns_lock);
    const auto state = state::load_state(context.data_dir);
    const bool usable = state.applied && dns::snapshot_is_valid(*state.applied);
    if (usable) {
        auto restored = restore(context, state.servers, *state.applied);
        if (!restored) {
            return fail(std::move(restored.error()));
        }
    }
    const auto active = read_active_adapter_dns(context);
    auto cleaned = take_service_servers_off(context, state, active);
    if (!cleaned) {
        return fail(std::move(cleaned.error()));
    }
    if (state.applied && !usable && !*cleaned) {
        return fail(std::string(kUnusableSnapshotText));
    }
    state::AppState reset;
    reset.known_servers = state.known_servers;
    // A killed connect's record for an adapter this disconnect did not look at is the only way
    // back to that adapter's setting: the next start or disconnect still needs it.
    const auto& pending = state.pending_apply;
    const auto handled = [&](const std::string& guid) {
        return (state.applied && state.applied->guid == guid) ||
               (active && active->adapter.guid == guid);
    };
    if (pending && !handled(pending->snapshot.guid)) {
        reset.pending_apply = pending;
    }
    const auto saved = state::save_state(context.data_dir, reset);
    if (!saved) {
        return fail(saved.error().display_text());
    }
    return json::Value(nullptr);
}

}  // namespace veldrix::commands
