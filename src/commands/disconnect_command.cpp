#include "disconnect_command.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "active_adapter_dns.h"
#include "adapter_records.h"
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

// Why a restore did not happen, and whether the user said no to it.
struct RestoreFailure {
    std::string text;
    bool declined = false;
};

Status<RestoreFailure> restore(const AppContext& context, std::vector<std::string> servers,
                               const dns::AdapterDns& snapshot) {
    auto restored = run_elevated_dns_op(context, elevation::ElevationOp::Restore,
                                        std::move(servers), snapshot, kDnsChangeNeedsAdminText);
    if (!restored) {
        auto& failure = restored.error();
        return fail(RestoreFailure{std::move(failure.text), failure.declined});
    }
    if (!restored->ok) {
        auto failure = restored->error.value_or(kRestoreFailedText);
        log::error(log::commands_target, "DNS restore failed on " +
                                             text::escape_controls(snapshot.friendly_name) + ": " +
                                             text::escape_controls(failure));
        return fail(RestoreFailure{std::move(failure)});
    }
    return {};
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
    const auto known = known_dns_servers(state);
    // Every record is put back while its adapter still carries the service's servers; one whose
    // adapter carries none is dropped, as the user's own setting stands there now. A restore that
    // fails leaves its record and the rest goes on: the first failure is reported at the end. A
    // declined prompt ends it all: the user said no.
    auto left = state;
    bool unusable_record = false;
    std::optional<std::string> first_failure;
    std::vector<std::string> not_put_back;
    const auto keep_progress = [&](std::string failure) -> CommandResult {
        if (left != state) {
            (void)state::save_state(context.data_dir, left);
        }
        return fail(std::move(failure));
    };
    const auto put_back = [&](const std::vector<std::string>& servers,
                              const dns::AdapterDns& snapshot) -> Status<std::string> {
        auto restored = restore(context, servers, snapshot);
        if (restored) {
            forget_adapter(left, snapshot.guid);
            return {};
        }
        if (restored.error().declined) {
            return fail(std::move(restored.error().text));
        }
        not_put_back.push_back(snapshot.guid);
        if (!first_failure) {
            first_failure = std::move(restored.error().text);
        }
        return {};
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
        if (auto declined = put_back(state.servers, snapshot); !declined) {
            return keep_progress(std::move(declined.error()));
        }
    }
    // Disconnect never reports success while the active adapter still carries one of them. One
    // whose own record could not be put back is not asked again.
    const auto active = read_active_adapter_dns(context);
    bool cleaned = false;
    if (active && dns::contains_any_server(active->current, known) &&
        std::find(not_put_back.begin(), not_put_back.end(), active->adapter.guid) ==
            not_put_back.end()) {
        if (auto declined = put_back(known, restore_plan(left, *active, known)); !declined) {
            return keep_progress(std::move(declined.error()));
        }
        cleaned = true;  // counts only when nothing failed
    }
    if (first_failure) {
        return keep_progress(std::move(*first_failure));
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
