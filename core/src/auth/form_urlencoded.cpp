/*
 * Encodes and parses the form format used for query strings. form_urlencode escapes each byte
 * outside the kept set. parse_form_urlencoded splits a query into pairs and decodes each name and
 * value through decode_component, which also repairs invalid UTF-8.
 */
#include "auth/form_urlencoded.h"

#include <algorithm>

#include "common/text.h"

namespace veldrix::auth {

namespace {

bool is_ascii_alnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// "+" is a blank; a "%" without two hexadecimal digits after it stays as it is.
std::string decode_component(std::string_view text) {
    std::string spaced(text);
    // '+' must become a blank before percent decoding, so that "%2B" still yields a literal '+'
    // and not a blank.
    std::replace(spaced.begin(), spaced.end(), '+', ' ');
    return text::repair_utf8(text::percent_decode(spaced));
}

}  // namespace

std::string form_urlencode(std::string_view text) {
    constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (is_ascii_alnum(c) || c == '*' || c == '-' || c == '.' || c == '_') {
            out += c;
        } else if (c == ' ') {
            out += '+';
        } else {
            // The cast to unsigned char keeps bytes above 0x7F from sign-extending, so byte >> 4
            // stays in 0..15; e.g. 0xC3 gives "%C3".
            const auto byte = static_cast<unsigned char>(c);
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        }
    }
    return out;
}

std::vector<std::pair<std::string, std::string>> parse_form_urlencoded(std::string_view query) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const std::string_view piece : text::split(query, "&")) {
        if (piece.empty()) {
            continue;
        }
        // A piece without '=' gives npos, so the name is the whole piece and the value is empty:
        // "flag" gives ("flag", "").
        const auto equals = piece.find('=');
        const std::string_view name = piece.substr(0, equals);
        const std::string_view value =
            equals == std::string_view::npos ? std::string_view{} : piece.substr(equals + 1);
        pairs.emplace_back(decode_component(name), decode_component(value));
    }
    return pairs;
}

}  // namespace veldrix::auth
