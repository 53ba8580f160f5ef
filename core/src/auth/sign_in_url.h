#pragma once
// The two ends of the browser sign-in: the site's sign-in page the browser is sent to, and the
// "veldrix://auth?code=...&state=..." URL through which the site hands the code back.

#include <optional>
#include <string>
#include <string_view>

#include "auth/url.h"

namespace veldrix::auth {

// "/app-auth" on the site's origin with the query state, challenge and challenge_method=S256; none
// when the base URL cannot take an absolute path (it is no URL, or it has an opaque path).
std::optional<std::string> auth_url(std::string_view site_base, std::string_view state,
                                    std::string_view challenge);

struct AuthCallback {
    std::string code;
    std::string state;

    friend bool operator==(const AuthCallback&, const AuthCallback&) = default;
};

// The code and state of a sign-in callback, untrimmed; none when the URL is not one: another
// scheme, a host other than exactly "auth", or a code or state that is missing or blank. The last
// pair of a repeated key counts.
std::optional<AuthCallback> parse_auth_callback(const Url& url);

}  // namespace veldrix::auth
