#pragma once
// Between the commands and the service client: a client built afresh from the context for every
// command, and the one error text a command gives for a failed call.

#include <optional>
#include <string>

#include "api/api_client.h"
#include "app_context.h"
#include "common/result.h"
#include "recovery/call_error.h"

namespace veldrix::commands {

using recovery::CallError;

// The version the client reports to the service and compares releases with.
inline constexpr char kAppVersion[] = "1.0.14";

// What the token store holds, as requests carry it.
struct StoredToken {
    // None when no token is stored, and when the stored one could not be sent.
    std::optional<std::string> token;
    // The stored token could not be sent (token::is_sendable_token): it was no sign-in, and it
    // was deleted together with session.json.
    bool dropped = false;
};

// Reads the token store. A stored token that no request can carry is deleted with session.json,
// under the sign-in lock; a sign-in stored meanwhile stays and is read instead. Fails with the
// token store's text.
Result<StoredToken, std::string> read_stored_token(const AppContext& context);

// A client on the context's API base with the stored token (none when none is stored or it could
// not be sent) and the app version. Fails with the token store's or the HTTP client's text.
Result<api::ApiClient, std::string> api_client(const AppContext& context);

// The same with a token read before (none: requests carry no token).
Result<api::ApiClient, std::string> api_client_with_token(const AppContext& context,
                                                          std::optional<std::string> token);

// The same without reading the token store: requests carry no token. For the code exchange, which
// needs no earlier sign-in and replaces it, and for the service's ping, which needs none.
Result<api::ApiClient, std::string> api_client_without_token(const AppContext& context);

// The command's error text. A rejected token ("SESSION_EXPIRED") also signs the user out here,
// best effort, but only while the stored token is still `sent_token`, the one the rejected call
// carried: a sign-in that stored a newer token meanwhile stays, and the call answers with the
// plain rejection text instead of the marker.
std::string map_api_error(CallError error, const AppContext& context,
                          const std::optional<std::string>& sent_token);

// Deletes the token and session.json when the stored token is still `sent_token`, or cannot be sent
// (best effort); false when a newer sign-in was stored meanwhile and is kept.
bool clear_sign_in_if_current(const AppContext& context,
                              const std::optional<std::string>& sent_token);

inline constexpr char kSessionExpired[] = "SESSION_EXPIRED";

}  // namespace veldrix::commands
