#include "connect_command.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "applied_at.h"
#include "common/debug_text.h"
#include "common/text.h"
#include "dns/dns_control.h"
#include "elevated_dns_op.h"
#include "elevation/request_check.h"
#include "ip_registration.h"
#include "known_servers.h"
#include "log/log.h"
#include "pending_apply.h"
#include "state/state_file.h"
#include "status_read.h"

namespace veldrix::commands {

namespace {

constexpr char kNoServiceServerText[] = "سرور DNS سرویس در دسترس نیست. کمی بعد دوباره تلاش کنید.";
constexpr char kApplyFailedText[] = "اعمال DNS ناموفق بود.";
constexpr char kUnusableServersText[] =
    "از سرورهای DNS سرویس نمی"
    "\xE2\x80\x8C"
    "توان استفاده کرد. کمی بعد دوباره تلاش کنید.";

// What the status names, as sent: neither trimmed nor checked to be addresses.
std::vector<std::string> service_servers_of(const api::StatusResponse& status) {
    std::vector<std::string> servers;
    for (const auto* server : {&status.dns_servers.primary, &status.dns_servers.secondary}) {
        if (*server) {
            servers.push_back(**server);
        }
    }
    return servers;
}

void restore_best_effort(const AppContext& context, const dns::AdapterDns& snapshot) {
    (void)run_elevated_dns_op(context, elevation::ElevationOp::Restore, {}, snapshot,
                              kDnsChangeNeedsAdminText);
}

}  // namespace

CommandResult connect_command(app::AppHandle& app, const AppContext& shared,
                              std::optional<std::string> ip,
                              std::vector<std::string> previous_ips) {
    const auto context = clone_context(shared);
    auto read = read_status(app, context);
    if (!read) {
        return fail(std::move(read.error()));
    }
    if (!has_active_subscription(read->status)) {
        return fail(std::string(kNoSubscriptionText));
    }
    const auto servers = service_servers_of(read->status);
    if (servers.empty()) {
        return fail(std::string(kNoServiceServerText));
    }
    // The helper would refuse them, but only after the user accepted the elevation prompt.
    const bool any_server = std::any_of(servers.begin(), servers.end(), [](const auto& server) {
        return !text::trim(server).empty();
    });
    if (!any_server || !elevation::apply_servers_acceptable(servers)) {
        return fail(std::string(kUnusableServersText));
    }
    auto registered =
        register_public_ip(app, context, read->client, read->status, ip, previous_ips, false);
    if (!registered) {
        return fail(std::move(registered.error()));
    }

    std::lock_guard lock(*context.dns_lock);
    const auto stored = state::load_state(context.data_dir);
    const auto apply_failed = [&](std::string failure) -> CommandResult {
        log::error(log::commands_target, "DNS apply failed for " + text::debug_list(servers) +
                                             ": " + text::escape_controls(failure));
        return fail(std::move(failure));
    };
    auto before = dns::snapshot_before_apply(*context.system->dns_backend(), servers);
    if (!before) {
        return apply_failed(dns::display_text(before.error()));
    }
    state::AppState pending = stored;
    pending.pending_apply =
        state::PendingApply{snapshot_recorded_for(stored, before->guid).value_or(*before), servers};
    if (auto recorded = state::save_state(context.data_dir, pending); !recorded) {
        return fail(recorded.error().display_text());
    }
    auto applied = run_elevated_dns_op(context, elevation::ElevationOp::Apply, servers,
                                       pending.pending_apply->snapshot, kDnsChangeNeedsAdminText);
    if (!applied && !applied.error().helper_started) {
        // No helper ran (a declined prompt, among others): nothing changed.
        (void)state::save_state(context.data_dir, stored);
        return fail(std::move(applied.error().text));
    }
    if (!applied || !applied->ok) {
        // A helper that ended before its result may have changed the adapter: unless state.json
        // already had it connected, the adapter decides what the apply leaves there. One whose end
        // was never seen may change it still, so its record stays for the next start to settle.
        const bool was_connected_here =
            stored.connected && stored.applied &&
            stored.applied->guid == pending.pending_apply->snapshot.guid;
        auto after = was_connected_here ? stored : settle_pending_apply(context, pending);
        if (!applied) {
            after.pending_apply = pending.pending_apply;
        }
        (void)state::save_state(context.data_dir, after);
        return apply_failed(applied ? applied->error.value_or(kApplyFailedText)
                                    : std::move(applied.error().text));
    }
    // The helper's snapshot only where state.json recorded none for its adapter.
    const auto kept =
        applied->snapshot
            ? snapshot_recorded_for(pending, applied->snapshot->guid).value_or(*applied->snapshot)
            : applied->snapshot;
    if (stored.applied && kept && stored.applied->guid != kept->guid) {
        // Best effort: whatever comes of it, the new adapter's state is saved.
        restore_best_effort(context, *stored.applied);
    }

    state::AppState next;
    next.connected = true;
    next.applied = kept;
    next.servers = servers;
    next.applied_at = applied_at_text(context.system->wall_now());
    next.known_servers = stored.known_servers;
    append_missing(next.known_servers, servers);
    const auto saved = state::save_state(context.data_dir, next);
    if (!saved) {
        // state.json still holds what was saved before the helper ran, with the record the next
        // start settles. A folder that refused this save may refuse that one too, so unless
        // state.json already held the snapshot, the adapter goes back to it at once.
        if (kept && kept != stored.applied) {
            restore_best_effort(context, *kept);
        }
        return fail(saved.error().display_text());
    }
    return to_json_value(*registered);
}

}  // namespace veldrix::commands
