#include "updater/standard_url_text.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "common/text.h"

namespace veldrix::updater {
namespace {

enum class Part { UserInformation, Path, Query, Fragment };

bool is_special_scheme(std::string_view scheme) {
    constexpr std::array<std::string_view, 5> kSpecial{"http", "https", "ws", "wss", "ftp"};
    for (const auto special : kSpecial) {
        if (scheme == special) {
            return true;
        }
    }
    return false;
}

// The percent-encode sets of the standard, by part.
bool is_encoded(Part part, char c, bool special) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte >= 0x7F || c == '"' || c == '<' || c == '>') {
        return true;
    }
    switch (part) {
        case Part::UserInformation:
            return std::strchr("#?`{}/:;=@[\\]^|", c) != nullptr;
        case Part::Path:
            return c == '`' || c == '{' || c == '}';
        case Part::Query:
            return special && c == '\'';
        case Part::Fragment:
            return c == '`';
    }
    return false;
}

void append(std::string& out, Part part, char c, bool special) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    if (!is_encoded(part, c, special)) {
        out += c;
        return;
    }
    const auto byte = static_cast<unsigned char>(c);
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0F];
}

void append_user_information(std::string& out, std::string_view user_information) {
    const std::size_t colon = user_information.find(':');
    for (std::size_t i = 0; i < user_information.size(); ++i) {
        if (i == colon) {
            out += ':';
        } else {
            append(out, Part::UserInformation, user_information[i], true);
        }
    }
}

// A special URL's path segment. libcurl decodes nothing in a path, so it would keep an encoded dot
// segment as a name where a standard parser removes it.
void append_path_segment(std::string& out, std::string_view segment) {
    const std::string lower = text::ascii_lower(segment);
    if (lower == "%2e") {
        out += '.';
    } else if (lower == ".%2e" || lower == "%2e." || lower == "%2e%2e") {
        out += "..";
    } else {
        for (const char c : segment) {
            append(out, Part::Path, c, true);
        }
    }
}

}  // namespace

std::optional<std::string> standard_url_text(std::string_view text) {
    const std::string input = text::url_input(text);
    if (text::holds_control_character(input)) {
        return std::nullopt;
    }
    const std::string_view scheme = text::url_scheme(input);
    if (scheme.empty()) {
        return input;
    }
    std::string out = text::ascii_lower(scheme);
    const bool special = is_special_scheme(out);
    out += ':';
    std::string_view rest = std::string_view(input).substr(scheme.size() + 1);
    if (special) {
        rest.remove_prefix(std::min(rest.find_first_not_of("/\\"), rest.size()));
        out += "//";
        const std::string_view authority = rest.substr(0, rest.find_first_of("/\\?#"));
        const std::size_t at = authority.rfind('@');
        if (at != std::string_view::npos) {
            append_user_information(out, authority.substr(0, at));
            out += '@';
        }
        out += authority.substr(at == std::string_view::npos ? 0 : at + 1);
        rest.remove_prefix(authority.size());

        // Backslashes separate the segments as slashes do, and are written as slashes.
        const std::string_view path =
            rest.substr(0, std::min(rest.find_first_of("?#"), rest.size()));
        const auto segments = text::split(path, "/\\");
        for (std::size_t i = 0; i < segments.size(); ++i) {
            if (i > 0) {
                out += '/';
            }
            append_path_segment(out, segments[i]);
        }
        rest.remove_prefix(path.size());
    }

    Part part = Part::Path;
    for (const char c : rest) {
        if (part == Part::Path && c == '?') {
            part = Part::Query;
            out += c;
        } else if (part != Part::Fragment && c == '#') {
            part = Part::Fragment;
            out += c;
        } else {
            append(out, part, c, special);
        }
    }
    return out;
}

}  // namespace veldrix::updater
