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

// A client on the context's API base with the stored token (none when none is stored) and the app
// version. Fails with the token store's or the HTTP client's text.
Result<api::ApiClient, std::string> api_client(const AppContext& context);

// The command's error text. A rejected token ("SESSION_EXPIRED") also signs the user out here,
// best effort, but only while the stored token is still `sent_token`, the one the rejected call
// carried: a sign-in that stored a newer token meanwhile stays, and the call answers with the
// plain rejection text instead of the marker.
std::string map_api_error(CallError error, const AppContext& context,
                          const std::optional<std::string>& sent_token);

// Deletes the token and session.json when the stored token is still `sent_token` (best effort);
// false when a newer sign-in was stored meanwhile and is kept.
bool clear_sign_in_if_current(const AppContext& context,
                              const std::optional<std::string>& sent_token);

inline constexpr char kSessionExpired[] = "SESSION_EXPIRED";

}  // namespace veldrix::commands
