#include "recovery_check.h"

#include <chrono>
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
#include "recovery/recovery_notice.h"
#include "restore_space.h"
#include "service_client.h"
#include "state/state_file.h"
#include "status_commands.h"
#include "time_limited_call.h"
#include "token_wait.h"

namespace veldrix::commands {

namespace {

constexpr char kRecoveryNeedsAdminText[] =
    "برای برداشتن DNS و بازگرداندن اینترنت، اجازه ادمین لازم است.";
constexpr char kRecoveryRestoreFailedText[] = "برداشتن DNS برای بازیابی اینترنت ناموفق بود.";
// The probe only chooses the notice's wording; it must not hold dns_lock for long.
constexpr std::chrono::seconds kStatusProbeLimit{5};

std::optional<api::StatusResponse> probe_status(const AppContext& context) {
    // A token store that waits on its unlock prompt must not keep dns_lock: then no status.
    const auto stored = context.token_wait->read(context);
    if (!stored || !*stored) {
        return std::nullopt;
    }
    auto client = api_client_with_token(context, (*stored)->token);
    if (!client) {
        return std::nullopt;
    }
    auto status = call_within<api::StatusResponse>(
        kStatusProbeLimit,
        [&](const api::RequestOptions& options) { return client->status(options); });
    if (!status) {
        return std::nullopt;
    }
    return std::move(*status);
}

bool service_answers(const AppContext& context) {
    auto client = api_client_without_token(context);
    if (!client) {
        return false;
    }
    const auto answer = ping_with_timeout(std::move(*client));
    return answer && *answer;
}

void log_info(std::string_view message) {
    log::info(log::commands_target, message);
}

// state.json could not be read: no record is known, and of the service's resolvers only the
// built-in ones. An adapter that carries none of those leaves nothing this check could mend; one
// that carries one waits for the file, which may hold its record.
RecoveryOutcome check_without_state(const AppContext& context, const state::StateError& error) {
    const auto active = read_active_adapter_dns(context);
    const auto built_in = known_dns_servers(state::AppState{});
    if (!active || !dns::contains_any_server(active->current, built_in)) {
        return {};
    }
    return {true, error.display_text(), true};
}

}  // namespace

RecoveryOutcome recover_dns_if_needed(app::AppHandle& app, const AppContext& context) {
    const auto before_wait = state::load_state(context.data_dir);
    const auto connected_with_snapshot = [](const state::AppState& state) {
        return state.connected && state.applied.has_value();
    };
    const bool was_connected_with_snapshot = before_wait && connected_with_snapshot(*before_wait);

    std::lock_guard lock(*context.dns_lock);
    auto loaded = state::load_state(context.data_dir);
    if (!loaded) {
        return check_without_state(context, loaded.error());
    }
    const auto state = std::move(*loaded);
    const auto known = known_dns_servers(state);

    const auto active = read_active_adapter_dns(context);
    if (!active) {
        return {};
    }
    const auto& current = active->current;
    log_info("DNS recovery check: current=" + text::debug_list(current) + " known=" +
             text::debug_list(known) + " state_connected=" + (state.connected ? "true" : "false"));

    if (!dns::contains_any_server(current, known)) {
        if (was_connected_with_snapshot && !connected_with_snapshot(state)) {
            // Another operation restored the DNS while this check waited for the lock.
            std::string notice(recovery::kDnsRemovedNotice);
            notify_recovered(app, context, notice);
            return {false, std::move(notice)};
        }
        return {};
    }
    if (before_wait && *before_wait != state && service_answers(context)) {
        // A connect or disconnect finished while this check waited, and the service answers
        // through what it left: the error this check began with is not the network of now.
        log_info(
            "DNS recovery: the service answers after a change made meanwhile; nothing restored");
        return {};
    }

    const auto plan = restore_plan(state, *active, known);
    const auto label = plan.friendly_name + " (" + plan.guid + ")";
    log_info("DNS recovery: restoring " + dns::debug_text(plan));
    auto restored = run_elevated_dns_op(context, elevation::ElevationOp::Restore, known, plan,
                                        kRecoveryNeedsAdminText);
    if (!restored) {
        // No helper ran and no prompt was declined (no room for the request, say): nothing was
        // asked of the user, and the next check may find what this one lacked.
        const auto& failure = restored.error();
        return {true, failure.text, !failure.helper_started && !failure.declined};
    }
    if (!restored->ok) {
        auto failure = restore_failure_text(restored->error);
        log::error(log::commands_target, "DNS recovery: restore failed on " +
                                             text::escape_controls(label) + ": " +
                                             text::escape_controls(failure));
        return {true, std::move(failure)};
    }
    log_info("DNS recovery: restore completed");
    const bool flushed = context.system->flush_dns_cache();
    log_info(std::string("DNS recovery: resolver cache flushed=") + (flushed ? "true" : "false"));

    // Not connected any more either way. The records of other adapters stay, and only those: such
    // an adapter may still carry the service's servers, and its record is the only way back to its
    // own setting (the next start, connect or disconnect puts it back).
    auto reset = state;
    forget_adapter(reset, plan.guid);
    end_connection(reset);
    if (state::save_state(context.data_dir, reset) &&
        (reset.pending_apply || !reset.other_adapters.empty())) {
        // Room for the restore that the other adapter still needs.
        (void)ensure_restore_space(context.data_dir);
    }

    auto notice = recovery::recovery_notice_text(probe_status(context));
    notify_recovered(app, context, notice);
    log_info("DNS recovery: notice emitted");
    return {false, std::move(notice)};
}

void notify_recovered(app::AppHandle& app, const AppContext& context, const std::string& text) {
    context.recovery_notice->with([&](std::optional<std::string>& slot) { slot = text; });
    app.emit_event("connection-recovered", recovery_notice_json(text));
}

json::Value recovery_notice_json(const std::string& text) {
    return json::Value{{"message", text}};
}

std::string restore_failure_text(const std::optional<std::string>& error) {
    return error ? *error : std::string(kRecoveryRestoreFailedText);
}

}  // namespace veldrix::commands
