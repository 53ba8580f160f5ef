#include "service_client.h"

#include <mutex>

#include "session_file.h"

namespace veldrix::commands {

Result<StoredToken, std::string> read_stored_token(const AppContext& context) {
    for (;;) {
        auto stored = context.credentials->get();
        if (!stored) {
            return fail(stored.error().display_text());
        }
        if (!*stored || token::is_sendable_token(**stored)) {
            return StoredToken{std::move(*stored), false};
        }
        // Kept only when a sign-in stored a token that can be sent meanwhile: read that one.
        if (clear_sign_in_if_current(context, std::nullopt)) {
            return StoredToken{std::nullopt, true};
        }
    }
}

Result<api::ApiClient, std::string> api_client_without_token(const AppContext& context) {
    auto client = api::ApiClient::create(context.api_base);
    if (!client) {
        return fail(client.error().display_text());
    }
    client->set_app_version(std::string(kAppVersion));
    return std::move(*client);
}

Result<api::ApiClient, std::string> api_client_with_token(const AppContext& context,
                                                          std::optional<std::string> token) {
    auto client = api_client_without_token(context);
    if (!client) {
        return client;
    }
    return std::move(*client).with_token(std::move(token));
}

Result<api::ApiClient, std::string> api_client(const AppContext& context) {
    auto stored = read_stored_token(context);
    if (!stored) {
        return fail(std::move(stored.error()));
    }
    return api_client_with_token(context, std::move(stored->token));
}

bool clear_sign_in_if_current(const AppContext& context,
                              const std::optional<std::string>& sent_token) {
    std::lock_guard lock(*context.sign_in_lock);
    // Only a token stored since the call was sent, and one that can be sent, is kept; with none
    // stored, the user file goes.
    const auto stored = context.credentials->get();
    if (stored && *stored && token::is_sendable_token(**stored) && *stored != sent_token) {
        return false;
    }
    (void)context.credentials->remove();
    remove_session_file(context.data_dir);
    return true;
}

std::string map_api_error(CallError error, const AppContext& context,
                          const std::optional<std::string>& sent_token) {
    if (const auto* api_error = std::get_if<api::ApiError>(&error.kind)) {
        if (api_error->is<api::ApiError::Unauthorized>()) {
            // A sign-in stored since the call was sent is not expired: the call only failed.
            return clear_sign_in_if_current(context, sent_token)
                       ? std::string(kSessionExpired)
                       : std::string(api::kRejectedDefaultText);
        }
        return api_error->display_text();
    }
    if (auto* failed = std::get_if<CallError::RecoveryFailed>(&error.kind)) {
        return std::move(failed->text);
    }
    return api::ApiError{api::ApiError::Network{}}.display_text();
}

}  // namespace veldrix::commands
