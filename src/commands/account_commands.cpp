// The account's page commands: session, begin_browser_login, cancel_browser_login, logout.

#include <optional>
#include <string>

#include "browser_sign_in.h"
#include "call_with_recovery.h"
#include "command_handlers.h"
#include "service_client.h"
#include "session_file.h"

namespace veldrix::commands {

namespace {

constexpr char kInvalidAnswerText[] = "پاسخ نامعتبر از سرور دریافت شد.";

// The user of session.json once the service has confirmed the stored token; null when there is no
// sign-in to resume (no file, no token, or the token rejected by the session check).
CommandResult session(app::AppHandle& app, const AppContext& context) {
    const AppContext own = clone_context(context);
    auto client = api_client(own);
    if (!client) {
        return fail(std::move(client.error()));
    }
    const std::optional<std::string> sent_token = client->token();
    auto reachable = call_with_recovery<bool>(app, own, false, [&] { return client->ping(); });
    if (!reachable) {
        return fail(map_api_error(std::move(reachable.error()), own, sent_token));
    }
    const auto user = load_session(own.data_dir);
    if (!user) {
        return json::Value(nullptr);
    }
    auto stored = read_stored_token(own);
    if (!stored) {
        return fail(std::move(stored.error()));
    }
    if (!stored->token) {
        // Under the sign-in lock: a sign-in that finishes meanwhile keeps its file.
        (void)clear_sign_in_if_current(own, std::nullopt);
        return json::Value(nullptr);
    }
    auto alive = call_with_recovery<bool>(app, own, false, [&] { return client->app_ping(); });
    if (alive) {
        if (!*alive) {
            return fail(std::string(kInvalidAnswerText));
        }
        return session_user_json(*user);
    }
    const auto* api_error = std::get_if<api::ApiError>(&alive.error().kind);
    if (api_error && api_error->is<api::ApiError::Unauthorized>()) {
        // No marker here: the page shows its sign-in screen for null.
        (void)clear_sign_in_if_current(own, sent_token);
        return json::Value(nullptr);
    }
    return fail(map_api_error(std::move(alive.error()), own, sent_token));
}

// Tells the service when it can, then forgets the sign-in here in any case; always null.
CommandResult logout(app::AppHandle&, const AppContext& context) {
    const AppContext own = clone_context(context);
    if (auto client = api_client(own)) {
        (void)client->logout();
    }
    (void)own.credentials->remove();
    remove_session_file(own.data_dir);
    return json::Value(nullptr);
}

}  // namespace

void add_account_commands(CommandHandlers& handlers) {
    handlers.session = session;
    handlers.begin_browser_login = [](app::AppHandle&, const AppContext& context) {
        return begin_browser_login(context);
    };
    handlers.cancel_browser_login = [](app::AppHandle&, const AppContext& context) {
        return cancel_browser_login(context);
    };
    handlers.logout = logout;
}

}  // namespace veldrix::commands
