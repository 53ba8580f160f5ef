#include "common/text.h"

#include <algorithm>
#include <cstddef>

namespace veldrix::text {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

struct Decoded {
    char32_t code_point;
    std::size_t length;  // bytes consumed; for an invalid sequence its maximal subpart (at least 1)
    bool valid;
};

// One step of a UTF-8 decoder that follows the Unicode "maximal subpart" practice: a bad sequence
// ends right before the first byte that cannot continue it.
Decoded decode_utf8(std::string_view bytes, std::size_t pos) {
    const auto lead = static_cast<unsigned char>(bytes[pos]);
    if (lead < 0x80) {
        return {lead, 1, true};
    }
    std::size_t continuation = 0;
    char32_t code_point = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        continuation = 1;
        code_point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        continuation = 2;
        code_point = lead & 0x0F;
        if (lead == 0xE0) {
            low = 0xA0;  // overlong forms
        } else if (lead == 0xED) {
            high = 0x9F;  // surrogates
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        continuation = 3;
        code_point = lead & 0x07;
        if (lead == 0xF0) {
            low = 0x90;  // overlong forms
        } else if (lead == 0xF4) {
            high = 0x8F;  // beyond U+10FFFF
        }
    } else {
        return {kReplacement, 1, false};
    }
    for (std::size_t i = 1; i <= continuation; ++i) {
        if (pos + i >= bytes.size()) {
            return {kReplacement, i, false};
        }
        const auto byte = static_cast<unsigned char>(bytes[pos + i]);
        if (byte < low || byte > high) {
            return {kReplacement, i, false};
        }
        low = 0x80;
        high = 0xBF;
        code_point = (code_point << 6) | (byte & 0x3F);
    }
    return {code_point, continuation + 1, true};
}

// Calls visit(position, decoded) for each code point or invalid subsequence until it returns false;
// false when it did.
template <class Visit>
bool for_each_code_point(std::string_view bytes, Visit&& visit) {
    for (std::size_t pos = 0; pos < bytes.size();) {
        const Decoded decoded = decode_utf8(bytes, pos);
        if (!visit(pos, decoded)) {
            return false;
        }
        pos += decoded.length;
    }
    return true;
}

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool is_high_surrogate(char16_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool is_low_surrogate(char16_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

// Converts UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD, or stops the conversion with
// false when strict.
bool convert_utf16(std::u16string_view utf16, std::string& out, bool strict) {
    out.clear();
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        const char16_t unit = utf16[i];
        char32_t code_point = unit;
        if (is_high_surrogate(unit) && i + 1 < utf16.size() && is_low_surrogate(utf16[i + 1])) {
            code_point = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                         (static_cast<char32_t>(utf16[i + 1]) - 0xDC00);
            ++i;
        } else if (is_high_surrogate(unit) || is_low_surrogate(unit)) {
            if (strict) {
                return false;
            }
            code_point = kReplacement;
        }
        append_utf8(out, code_point);
    }
    return true;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
    return for_each_code_point(bytes,
                               [](std::size_t, const Decoded& decoded) { return decoded.valid; });
}

bool holds_control_character(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && byte != '\t') || byte == 0x7f;
    });
}

std::string repair_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for_each_code_point(bytes, [&](std::size_t pos, const Decoded& decoded) {
        if (decoded.valid) {
            out.append(bytes.substr(pos, decoded.length));
        } else {
            append_utf8(out, kReplacement);
        }
        return true;
    });
    return out;
}

std::u16string utf8_to_utf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    for_each_code_point(utf8, [&](std::size_t, const Decoded& decoded) {
        if (decoded.code_point >= 0x10000) {
            const char32_t offset = decoded.code_point - 0x10000;
            out += static_cast<char16_t>(0xD800 + (offset >> 10));
            out += static_cast<char16_t>(0xDC00 + (offset & 0x3FF));
        } else {
            out += static_cast<char16_t>(decoded.code_point);
        }
        return true;
    });
    return out;
}

std::string utf16_to_utf8(std::u16string_view utf16) {
    std::string out;
    convert_utf16(utf16, out, false);
    return out;
}

bool utf16_to_utf8_strict(std::u16string_view utf16, std::string& out) {
    return convert_utf16(utf16, out, true);
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

std::optional<std::uint8_t> hex_digit_value(char c) {
    if (c >= '0' && c <= '9') {
        return static_cast<std::uint8_t>(c - '0');
    }
    if (c >= 'a' && c <= 'f') {
        return static_cast<std::uint8_t>(c - 'a' + 10);
    }
    if (c >= 'A' && c <= 'F') {
        return static_cast<std::uint8_t>(c - 'A' + 10);
    }
    return std::nullopt;
}

std::string percent_decode(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const auto high = hex_digit_value(text[i + 1]);
            const auto low = hex_digit_value(text[i + 2]);
            if (high && low) {
                bytes += static_cast<char>(*high << 4 | *low);
                i += 2;
                continue;
            }
        }
        bytes += text[i];
    }
    return bytes;
}

std::vector<std::string_view> split(std::string_view text, std::string_view separators) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of(separators, start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

bool is_unicode_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

std::string url_input(std::string_view text) {
    const auto is_c0_or_space = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    while (!text.empty() && is_c0_or_space(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && is_c0_or_space(text.back())) {
        text.remove_suffix(1);
    }
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c != '\t' && c != '\n' && c != '\r') {
            out += c;
        }
    }
    return out;
}

std::string_view url_scheme(std::string_view text) {
    const auto is_letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (text.empty() || !is_letter(text.front())) {
        return {};
    }
    for (std::size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ':') {
            return text.substr(0, i);
        }
        if (!is_letter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') {
            return {};
        }
    }
    return {};
}

std::string_view trim(std::string_view utf8) {
    std::size_t begin = utf8.size();
    std::size_t end = 0;
    for_each_code_point(utf8, [&](std::size_t pos, const Decoded& decoded) {
        if (!decoded.valid || !is_unicode_white_space(decoded.code_point)) {
            begin = std::min(begin, pos);
            end = pos + decoded.length;
        }
        return true;
    });
    return begin < end ? utf8.substr(begin, end - begin) : std::string_view{};
}

}  // namespace veldrix::text
