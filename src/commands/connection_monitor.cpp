#include "connection_monitor.h"

#include <system_error>

#include "call_with_recovery.h"
#include "previous_setting.h"
#include "service_client.h"
#include "session_file.h"
#include "state/state_file.h"
#include "status_commands.h"
#include "token_wait.h"

namespace veldrix::commands {

void ConnectionMonitor::check() {
    const auto context = clone_context(context_);
    if (!check_signed_in(context)) {
        watch_without_sign_in(context);
    }
}

bool ConnectionMonitor::check_signed_in(const AppContext& context) {
    std::error_code unreadable;
    const auto session = std::filesystem::status(context.data_dir / kSessionFileName, unreadable);
    if (unreadable || !std::filesystem::exists(session)) {
        return false;
    }
    // A store that does not answer within the limit (a locked keyring with its unlock prompt open)
    // leaves this round to the watch without a sign-in; the read goes on, and a later round takes
    // its answer.
    const auto read = context.token_wait->read(context);
    if (!read || !*read) {
        return false;
    }
    const auto& token = *read;
    if (token->dropped) {
        // The page still shows that sign-in; a token that cannot be sent ended it.
        app_.emit_event("session-expired", nullptr);
        return false;
    }
    if (!token->token) {
        return false;
    }
    // The token just read.
    auto built = api_client_with_token(context, token->token);
    if (!built) {
        return true;
    }
    const auto client = std::move(*built);
    auto status = call_with_recovery<api::StatusResponse>(app_, context, true,
                                                          [client] { return client.status(); });
    if (!status) {
        const auto* api_error = std::get_if<api::ApiError>(&status.error().kind);
        if (api_error && api_error->is<api::ApiError::Unauthorized>()) {
            if (clear_sign_in_if_current(context, client.token())) {
                app_.emit_event("session-expired", nullptr);
            }
        }
        return true;
    }
    const auto state = status->ip_state;
    apply_address_rule(status->client_ip,
                       state == api::IpState::Changed || state == api::IpState::Unregistered);
    apply_adapter_rule(context);
    return true;
}

void ConnectionMonitor::watch_without_sign_in(const AppContext& context) {
    const auto state = state::load_state(context.data_dir);
    if (!state || !(state->connected || active_adapter_has_previous_setting(context, *state))) {
        return;
    }
    auto client = api_client_without_token(context);
    if (!client) {
        return;
    }
    // The service's ping needs no sign-in; a network error runs the recovery check.
    (void)call_with_recovery<bool>(app_, context, true,
                                   [client = *client] { return ping_with_timeout(client); });
}

void ConnectionMonitor::apply_address_rule(const std::string& client_ip, bool reportable) {
    const bool changed = last_client_ip_ && *last_client_ip_ != client_ip;
    last_client_ip_ = client_ip;
    if (changed && reportable) {
        app_.emit_event("ip-changed", client_ip);
        app_.show_notification(kIpChangedTitle, kIpChangedBody);
    }
}

void ConnectionMonitor::apply_adapter_rule(const AppContext& context) {
    const auto loaded = state::load_state(context.data_dir);
    if (!loaded) {
        return;
    }
    const auto& state = *loaded;
    // A snapshot kept while not connected carries no service DNS to follow to another adapter.
    if (!state.connected || !state.applied) {
        adapter_change_reported_ = false;
        return;
    }
    const auto active = context.system->dns_backend()->active_adapter();
    if (!active || active->guid == state.applied->guid) {
        adapter_change_reported_ = false;
        return;
    }
    if (!adapter_change_reported_) {
        adapter_change_reported_ = true;
        app_.emit_event("adapter-changed", nullptr);
    }
}

void run_connection_monitor(app::AppHandle& app, AppContext context) {
    const auto system = context.system;
    ConnectionMonitor monitor(app, std::move(context));
    auto due = system->monotonic_now();
    for (;;) {
        system->sleep_until(due);
        monitor.check();
        due += kMonitorPeriod;
    }
}

}  // namespace veldrix::commands
