#pragma once
// Absolute URLs split the way a browser splits a URL of a scheme it has no special rules for: only
// the scheme is lower-cased, while host, path and query keep their exact text. The sign-in callback
// depends on that exact text ("AUTH" is not "auth"), which is why no normalising parser is used.

#include <optional>
#include <string>
#include <string_view>

namespace veldrix::auth {

struct Url {
    std::string scheme;                    // lower case
    std::optional<std::string> authority;  // the text between "//" and the path; none without "//"
    std::optional<std::string> host;       // the authority without user information and port
    std::string path;
    std::optional<std::string> query;  // between "?" and "#"
};

// None when the text is not an absolute URL: no scheme, or an authority with a malformed host or
// port.
std::optional<Url> parse_url(std::string_view text);

}  // namespace veldrix::auth
