/*
 * Splits a URL into scheme, authority, host, path and query. parse_url normalizes the input with
 * text::url_input and takes the scheme. When "//" follows, it checks the authority through
 * host_of, which drops any user info, separates a bracketed or plain host from its port and
 * rejects malformed parts. The fragment is cut off before the query is split, so a '?' inside the
 * fragment never starts a query.
 */
#include "auth/url.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>

#include "common/text.h"

namespace veldrix::auth {

namespace {

bool is_ascii_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_forbidden_host_char(char c) {
    // The explicit length of 17 is needed because the list starts with '\0'. Built from the
    // literal alone, the view would stop there and be empty.
    constexpr std::string_view kForbidden{"\0\t\n\r #/:<>?@[\\]^|", 17};
    return kForbidden.find(c) != std::string_view::npos;
}

// The web's network schemes have no URL with an empty host.
bool requires_host(std::string_view scheme) {
    constexpr std::array<std::string_view, 5> kSchemes{"http", "https", "ws", "wss", "ftp"};
    return std::find(kSchemes.begin(), kSchemes.end(), scheme) != kSchemes.end();
}

bool is_valid_port(std::string_view port) {
    if (port.empty()) {
        return true;
    }
    if (!std::all_of(port.begin(), port.end(), is_ascii_digit)) {
        return false;
    }
    // Parsing into 32 bits plus the end check catches trailing junk and long digit strings;
    // "65536" parses but is over the limit.
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
    return error == std::errc() && end == port.data() + port.size() && value <= 65535;
}

// The host of an authority, or none when the authority is malformed.
std::optional<std::string> host_of(std::string_view authority, std::string_view scheme) {
    // rfind makes the last '@' the separator, so "a@b@host" gives the host "host".
    const auto at = authority.rfind('@');
    const bool has_user_info = at != std::string_view::npos;
    std::string_view host_port = has_user_info ? authority.substr(at + 1) : authority;

    std::string_view host;
    std::optional<std::string_view> port;
    if (host_port.starts_with('[')) {
        // A bracketed literal keeps its brackets in the host. Inside them only hexadecimal digits,
        // ':' and '.' are allowed, so "[::1]" passes and "[]" fails.
        const auto close = host_port.find(']');
        if (close == std::string_view::npos) {
            return std::nullopt;
        }
        host = host_port.substr(0, close + 1);
        const std::string_view address = host.substr(1, host.size() - 2);
        const bool address_ok =
            !address.empty() && std::all_of(address.begin(), address.end(), [](char c) {
                return text::hex_digit_value(c) || c == ':' || c == '.';
            });
        if (!address_ok) {
            return std::nullopt;
        }
        const std::string_view after = host_port.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') {
                return std::nullopt;
            }
            port = after.substr(1);
        }
    } else {
        // Without brackets the first ':' starts the port: "h:80" gives host "h" and port "80".
        const auto colon = host_port.find(':');
        host = host_port.substr(0, colon);
        if (colon != std::string_view::npos) {
            port = host_port.substr(colon + 1);
        }
        if (std::any_of(host.begin(), host.end(), is_forbidden_host_char)) {
            return std::nullopt;
        }
    }
    if (port && !is_valid_port(*port)) {
        return std::nullopt;
    }
    if (host.empty() && (has_user_info || port || requires_host(scheme))) {
        return std::nullopt;
    }
    return std::string(host);
}

}  // namespace

std::optional<Url> parse_url(std::string_view text) {
    const std::string input = text::url_input(text);
    std::string_view rest = input;

    const std::string_view scheme = text::url_scheme(rest);
    // Text without a scheme is refused, so relative references give none.
    if (scheme.empty()) {
        return std::nullopt;
    }
    Url url;
    url.scheme = text::ascii_lower(scheme);
    rest.remove_prefix(scheme.size() + 1);

    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const auto end = rest.find_first_of("/?#");
        const std::string_view authority = rest.substr(0, end);
        url.host = host_of(authority, url.scheme);
        if (!url.host) {
            return std::nullopt;
        }
        // The authority is kept as written, with user info and port, while host holds only the
        // host part.
        url.authority = std::string(authority);
        rest.remove_prefix(authority.size());
    }

    const auto fragment = rest.find('#');
    if (fragment != std::string_view::npos) {
        rest = rest.substr(0, fragment);
    }
    const auto question = rest.find('?');
    url.path = std::string(rest.substr(0, question));
    if (question != std::string_view::npos) {
        url.query = std::string(rest.substr(question + 1));
    }
    return url;
}

}  // namespace veldrix::auth
