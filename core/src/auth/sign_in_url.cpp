/*
 * Builds the browser sign-in URL from the site base and reads the code and state back from the
 * callback URL. The base is parsed by parse_url, and form encoding is used for the query in both
 * directions.
 */
#include "auth/sign_in_url.h"

#include "auth/form_urlencoded.h"
#include "common/text.h"

namespace veldrix::auth {

std::optional<std::string> auth_url(std::string_view site_base, std::string_view state,
                                    std::string_view challenge) {
    const auto base = parse_url(site_base);
    // A base with an authority is accepted. Without one, only a path starting with '/' is, so
    // "mailto:x" is refused.
    if (!base || (!base->authority && !base->path.starts_with('/'))) {
        return std::nullopt;
    }
    std::string url = base->scheme + ":";
    if (base->authority) {
        url += "//" + *base->authority;
    }
    url += "/app-auth?state=" + form_urlencode(state) + "&challenge=" + form_urlencode(challenge) +
           "&challenge_method=S256";
    return url;
}

std::optional<AuthCallback> parse_auth_callback(const Url& url) {
    if (url.scheme != "veldrix" || url.host != "auth") {
        return std::nullopt;
    }
    std::optional<std::string> code;
    std::optional<std::string> state;
    for (auto& [name, value] : parse_form_urlencoded(url.query.value_or(""))) {
        if (name == "code") {
            code = std::move(value);
        } else if (name == "state") {
            state = std::move(value);
        }
    }
    const auto blank = [](const std::optional<std::string>& text) {
        // A value is blank when it is empty after trimming, but the returned values keep their
        // original spacing.
        return !text || text::trim(*text).empty();
    };
    if (blank(code) || blank(state)) {
        return std::nullopt;
    }
    return AuthCallback{std::move(*code), std::move(*state)};
}

}  // namespace veldrix::auth
