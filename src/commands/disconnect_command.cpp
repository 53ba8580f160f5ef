#include "disconnect_command.h"

#include <mutex>
#include <utility>

#include "active_adapter_dns.h"
#include "common/debug_text.h"
#include "dns/dns_control.h"
#include "elevated_dns_op.h"
#include "known_servers.h"
#include "log/log.h"
#include "previous_setting.h"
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

// state.json without its records of the adapter: what is left once the adapter is back on its
// own setting. Dropping the applied one ends the connection.
void forget_adapter(state::AppState& state, const std::string& guid) {
    if (state.pending_apply && state.pending_apply->snapshot.guid == guid) {
        state.pending_apply.reset();
    }
    if (state.applied && state.applied->guid == guid) {
        state.connected = false;
        state.applied.reset();
        state.servers.clear();
        state.applied_at.reset();
    }
}

// The adapters state.json holds a record of: the connected one first, then another one's.
std::vector<std::string> recorded_adapters(const state::AppState& state) {
    std::vector<std::string> guids;
    if (state.applied) {
        guids.push_back(state.applied->guid);
    }
    if (state.pending_apply &&
        (!state.applied || state.pending_apply->snapshot.guid != state.applied->guid)) {
        guids.push_back(state.pending_apply->snapshot.guid);
    }
    return guids;
}

}  // namespace

CommandResult disconnect_command(app::AppHandle&, const AppContext& shared) {
    const auto context = clone_context(shared);
    std::lock_guard lock(*context.dns_lock);
    auto loaded = state::load_state(context.data_dir);
    if (!loaded) {
        return fail(loaded.error().display_text());
    }
    const auto state = std::move(*loaded);
    auto known = known_dns_servers(state);
    if (state.pending_apply) {
        append_missing(known, state.pending_apply->servers);
    }
    // Every record is put back while its adapter still carries the service's servers; one whose
    // adapter carries none is dropped, as the user's own setting stands there now.
    auto left = state;
    bool unusable_record = false;
    const auto keep_progress = [&](std::string failure) -> CommandResult {
        if (left != state) {
            (void)state::save_state(context.data_dir, left);
        }
        return fail(std::move(failure));
    };
    for (const auto& guid : recorded_adapters(state)) {
        const auto snapshot = *recorded_setting(state, guid);
        if (adapter_carries(context, guid, known) == AdapterCarries::NoServiceServer) {
            forget_adapter(left, guid);
            continue;
        }
        if (!dns::snapshot_is_valid(snapshot)) {
            unusable_record = true;
            continue;
        }
        if (auto restored = restore(context, state.servers, snapshot); !restored) {
            return keep_progress(std::move(restored.error()));
        }
        forget_adapter(left, guid);
    }
    // Disconnect never reports success while the active adapter still carries one of them.
    const auto active = read_active_adapter_dns(context);
    bool cleaned = false;
    if (active && dns::contains_any_server(active->current, known)) {
        if (auto restored = restore(context, known, restore_plan(left, *active, known));
            !restored) {
            return keep_progress(std::move(restored.error()));
        }
        forget_adapter(left, active->adapter.guid);
        cleaned = true;
    }
    if (unusable_record && !cleaned) {
        return keep_progress(std::string(kUnusableSnapshotText));
    }
    state::AppState reset;
    reset.known_servers = state.known_servers;
    const auto saved = state::save_state(context.data_dir, reset);
    if (!saved) {
        return fail(saved.error().display_text());
    }
    return json::Value(nullptr);
}

}  // namespace veldrix::commands
