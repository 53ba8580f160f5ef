#include "connect_command.h"

#include <mutex>
#include <utility>

#include "applied_at.h"
#include "common/debug_text.h"
#include "dns/dns_control.h"
#include "elevated_dns_op.h"
#include "ip_registration.h"
#include "known_servers.h"
#include "log/log.h"
#include "state/state_file.h"
#include "status_read.h"

namespace veldrix::commands {

namespace {

constexpr char kNoServiceServerText[] = "سرور DNS سرویس در دسترس نیست. کمی بعد دوباره تلاش کنید.";
constexpr char kApplyFailedText[] = "اعمال DNS ناموفق بود.";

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
    auto registered =
        register_public_ip(app, context, read->client, read->status, ip, previous_ips, false);
    if (!registered) {
        return fail(std::move(registered.error()));
    }

    std::lock_guard lock(*context.dns_lock);
    const auto stored = state::load_state(context.data_dir);
    auto applied = run_elevated_dns_op(context, elevation::ElevationOp::Apply, servers,
                                       std::nullopt, kDnsChangeNeedsAdminText);
    if (!applied) {
        return fail(std::move(applied.error()));
    }
    if (!applied->ok) {
        auto failure = applied->error.value_or(kApplyFailedText);
        log::error(log::commands_target, "DNS apply failed for " + text::debug_list(servers) +
                                             ": " + text::escape_controls(failure));
        return fail(std::move(failure));
    }
    const auto kept = dns::prefer_stored_snapshot(stored.applied, applied->snapshot);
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
        // state.json keeps its earlier content: unless that already holds the snapshot to go back
        // to, the adapter would stay on the service's DNS with nothing recorded to restore.
        if (kept && kept != stored.applied) {
            restore_best_effort(context, *kept);
        }
        return fail(saved.error().display_text());
    }
    return to_json_value(*registered);
}

}  // namespace veldrix::commands
