#pragma once
// Sign-in secrets never reach the log: whatever a caller passes, the logger writes the message with
// every sign-in callback URL ("veldrix:..."), token, authorization code and PKCE verifier replaced.

#include <string>
#include <string_view>

namespace veldrix::log {

inline constexpr std::string_view redacted = "[redacted]";

std::string redact(std::string_view message);

}  // namespace veldrix::log
