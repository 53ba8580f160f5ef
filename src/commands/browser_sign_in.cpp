#include "browser_sign_in.h"

#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "auth/pkce.h"
#include "auth/sign_in_url.h"
#include "common/json.h"
#include "common/uuid.h"
#include "service_client.h"
#include "session_file.h"
#include "state/device_identity.h"
#include "token/credential_store.h"

namespace veldrix::commands {

namespace {

void emit_auth_error(app::AppHandle& app, std::string text) {
    app.emit_event("auth-error", json::Value(std::move(text)));
}

// The URLs of an opened-URL event; none unless the payload is exactly an array of absolute URLs.
std::optional<std::vector<auth::Url>> read_opened_urls(std::string_view payload) {
    auto value = json::parse_lenient(payload);
    if (!value || !value->is_array()) {
        return std::nullopt;
    }
    std::vector<auth::Url> urls;
    for (const auto& item : *value) {
        if (!item.is_string()) {
            return std::nullopt;
        }
        auto url = auth::parse_url(item.get_ref<const std::string&>());
        if (!url) {
            return std::nullopt;
        }
        urls.push_back(std::move(*url));
    }
    return urls;
}

}  // namespace

CommandResult begin_browser_login(const AppContext& context) {
    const AppContext own = clone_context(context);
    std::string verifier = auth::new_code_verifier();
    const std::string challenge = auth::pkce_challenge(verifier);
    std::string state = uuid_v4_simple();
    const auto url = auth::auth_url(own.site_base, state, challenge);
    if (!url) {
        return fail(std::string(kInvalidSignInText));
    }
    // Stored before the browser opens, so that a fast callback finds it.
    const bool stored = own.pending_login->with([&](std::optional<PendingLogin>& slot) {
        slot = PendingLogin{std::move(state), std::move(verifier)};
    });
    if (!stored) {
        return fail(std::string(kInternalErrorText));
    }
    if (!own.system->open_in_browser(*url)) {
        return fail(std::string(kBrowserNotOpenedText));
    }
    return json::Value(nullptr);
}

CommandResult cancel_browser_login(const AppContext& context) {
    const AppContext own = clone_context(context);
    if (!own.pending_login->with([](std::optional<PendingLogin>& slot) { slot.reset(); })) {
        return fail(std::string(kInternalErrorText));
    }
    return json::Value(nullptr);
}

void handle_deep_link_event(app::AppHandle& app, const AppContext& context, TaskPool& tasks,
                            std::string_view payload) {
    const auto urls = read_opened_urls(payload);
    if (!urls) {
        return;
    }
    for (const auth::Url& url : *urls) {
        handle_login_callback(app, context, tasks, url);
    }
}

void handle_login_callback(app::AppHandle& app, const AppContext& context, TaskPool& tasks,
                           const auth::Url& url) {
    AppContext own = clone_context(context);
    auto callback = auth::parse_auth_callback(url);
    if (!callback) {
        emit_auth_error(app, kInvalidSignInText);
        return;
    }
    // Compared on a copy, outside the lock.
    const auto pending =
        own.pending_login->with([](const std::optional<PendingLogin>& slot) { return slot; });
    if (!pending || !*pending || (*pending)->state != callback->state) {
        emit_auth_error(app, kInvalidSignInText);
        return;
    }
    app.show_main_window();
    // One pending sign-in starts one exchange; a broken lock keeps the slot and goes on.
    own.pending_login->with([](std::optional<PendingLogin>& slot) { slot.reset(); });
    try {
        tasks.spawn([app = &app, own = std::move(own), code = std::move(callback->code),
                     verifier = (*pending)->verifier] {
            try {
                exchange_auth_code(*app, own, code, verifier);
            } catch (...) {
                emit_auth_error(*app, kInternalErrorText);
            }
        });
    } catch (...) {
        emit_auth_error(app, kInternalErrorText);
    }
}

void exchange_auth_code(app::AppHandle& app, const AppContext& context, const std::string& code,
                        const std::string& verifier) {
    // The token of an earlier sign-in is neither needed nor read: this one replaces it.
    auto client = api_client_without_token(context);
    if (!client) {
        emit_auth_error(app, std::move(client.error()));
        return;
    }
    auto device_id = state::load_or_create_device_id(context.data_dir);
    if (!device_id) {
        emit_auth_error(app, device_id.error().display_text());
        return;
    }
    auto login = client->exchange_auth_code(api::ExchangeRequest{
        code, verifier, std::move(*device_id), state::read_device_name(), kAppVersion});
    if (!login) {
        emit_auth_error(app, login.error().display_text());
        return;
    }
    // Every later request would refuse to send this token and drop it: storing it would sign the
    // user out again unseen.
    if (!token::is_sendable_token(login->token)) {
        emit_auth_error(
            app, api::ApiError{api::ApiError::Decode{"token cannot be sent"}}.display_text());
        return;
    }
    const SessionUser user{login->user.id, login->user.email, login->user.full_name};
    std::optional<std::string> failure;
    {
        // A rejection of an older token, cleared meanwhile, must not remove this sign-in's
        // token or file half-way.
        std::lock_guard lock(*context.sign_in_lock);
        if (auto stored = context.credentials->set(login->token); !stored) {
            failure = stored.error().display_text();
        } else if (auto saved = save_session(context.data_dir, user); !saved) {
            failure = saved.error().display_text();
        }
    }
    if (failure) {
        emit_auth_error(app, std::move(*failure));
        return;
    }
    app.emit_event("auth-success", session_user_json(user));
}

}  // namespace veldrix::commands
