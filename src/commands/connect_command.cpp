#include "connect_command.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "adapter_records.h"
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
#include "previous_setting.h"
#include "restore_space.h"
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

// Whether the adapter is back on the snapshot.
bool restore_best_effort(const AppContext& context, const dns::AdapterDns& snapshot) {
    const auto restored = run_elevated_dns_op(context, elevation::ElevationOp::Restore, {},
                                              snapshot, kDnsChangeNeedsAdminText);
    (void)ensure_restore_space(context.data_dir);  // for the adapter on the service's servers
    return restored && restored->ok;
}

// What stays recorded of adapters other than the one just connected, from the state saved before
// the helper. The one connected before is put back first, but only while it still carries a known
// service server. A record whose adapter carries none is dropped: its setting is the user's. Every
// other stays (the next disconnect, recovery or start puts it back).
std::vector<state::PendingApply> records_of_other_adapters(const AppContext& context,
                                                           const state::AppState& recording,
                                                           const std::string& connected_guid,
                                                           const std::vector<std::string>& known) {
    std::vector<state::PendingApply> kept;
    for (const auto& guid : recorded_adapters(recording)) {
        if (guid == connected_guid) {
            continue;
        }
        auto record = *record_of(recording, guid);
        switch (adapter_carries(context, guid, known)) {
            case AdapterCarries::ServiceServer:
                if (recording.applied && recording.applied->guid == guid &&
                    restore_best_effort(context, record.snapshot)) {
                    continue;
                }
                break;
            case AdapterCarries::Unknown:
                break;
            case AdapterCarries::NoServiceServer:
                continue;
        }
        record.request.reset();
        kept.push_back(std::move(record));
    }
    return kept;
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
    auto loaded = state::load_state(context.data_dir);
    if (!loaded) {
        return fail(loaded.error().display_text());
    }
    const auto stored = std::move(*loaded);
    const auto apply_failed = [&](std::string failure) -> CommandResult {
        log::error(log::commands_target, "DNS apply failed for " + text::debug_list(servers) +
                                             ": " + text::escape_controls(failure));
        return fail(std::move(failure));
    };
    auto before = dns::snapshot_before_apply(*context.system->dns_backend(), servers);
    if (!before) {
        return apply_failed(dns::display_text(before.error()));
    }
    auto known = known_dns_servers(stored);
    append_missing(known, servers);
    // A record of this adapter counts only while it still carries the service's servers: else
    // its setting now is the user's own, whatever an older record says.
    const auto recorded =
        adapter_carries(context, before->guid, known) != AdapterCarries::NoServiceServer
            ? recorded_setting(stored, before->guid)
            : std::nullopt;
    const auto request_name = new_request_name();
    // Saved before the helper runs: this connect's record as under way, with its request's name.
    auto recording = stored;
    put_under_way(recording,
                  state::PendingApply{recorded.value_or(*before), servers, request_name});
    const auto& record = *recording.pending_apply;
    if (auto kept = ensure_restore_space(context.data_dir); !kept) {
        return fail(std::move(kept.error()));
    }
    if (auto recorded_saved = state::save_state(context.data_dir, recording); !recorded_saved) {
        return fail(dns_setting_write_failure_text(recorded_saved.error()));
    }
    // The request names the adapter recorded: the helper changes no other.
    auto applied = run_elevated_dns_op(context, elevation::ElevationOp::Apply, servers,
                                       record.snapshot, kDnsChangeNeedsAdminText, request_name);
    if (!applied && !applied.error().helper_started) {
        // No helper ran (a declined prompt, among others): nothing changed.
        (void)state::save_state(context.data_dir, stored);
        return fail(std::move(applied.error().text));
    }
    if (!applied || !applied->ok) {
        // A helper that ended before its result may have changed the adapter: unless state.json
        // already had it connected under a record that still counted, the adapter decides what
        // the apply leaves there. One whose end was never seen may change it still, so its record
        // stays as under way for the next start to settle. Other adapters' records stay either way.
        auto after = recording;
        if (applied) {
            const bool was_connected_here = recorded && stored.connected && stored.applied &&
                                            stored.applied->guid == record.snapshot.guid;
            if (was_connected_here) {
                after.pending_apply.reset();
            } else {
                after = settle_pending_apply(context, std::move(after));
            }
        }
        (void)state::save_state(context.data_dir, after);
        return apply_failed(applied ? applied->error.value_or(kApplyFailedText)
                                    : std::move(applied.error().text));
    }
    const auto kept = setting_before_apply(record.snapshot, applied->snapshot, known);

    state::AppState next;
    next.connected = true;
    next.applied = kept;
    next.servers = servers;
    next.applied_at = applied_at_text(context.system->wall_now());
    next.known_servers = stored.known_servers;
    append_missing(next.known_servers, servers);
    next.other_adapters = records_of_other_adapters(context, recording, kept.guid, known);
    const auto saved = state::save_state(context.data_dir, next);
    if (!saved) {
        // state.json still holds what was saved before the helper ran, with the record the next
        // start settles. A folder that refused this save may refuse that one too, so unless
        // state.json already held the snapshot, the adapter goes back to it at once.
        if (kept != stored.applied) {
            restore_best_effort(context, kept);
        }
        return fail(dns_setting_write_failure_text(saved.error()));
    }
    return to_json_value(*registered);
}

}  // namespace veldrix::commands
