#include "common/uuid.h"

#include <array>

namespace veldrix {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

std::array<std::uint8_t, 16> random_v4_bytes() {
    std::array<std::uint8_t, 16> bytes{};
    random_bytes(bytes);
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // variant 1 (RFC 4122)
    return bytes;
}

std::string format(const std::array<std::uint8_t, 16>& bytes, bool hyphens) {
    std::string out;
    out.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (hyphens && (i == 4 || i == 6 || i == 8 || i == 10)) {
            out += '-';
        }
        out += kHexDigits[bytes[i] >> 4];
        out += kHexDigits[bytes[i] & 0x0F];
    }
    return out;
}

bool is_lower_hex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

}  // namespace

std::string uuid_v4() {
    return format(random_v4_bytes(), true);
}

std::string uuid_v4_simple() {
    return format(random_v4_bytes(), false);
}

bool is_uuid_v4(std::string_view text) {
    if (text.size() != 36) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool hyphen_place = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphen_place ? text[i] != '-' : !is_lower_hex(text[i])) {
            return false;
        }
    }
    const char variant = text[19];
    return text[14] == '4' &&
           (variant == '8' || variant == '9' || variant == 'a' || variant == 'b');
}

}  // namespace veldrix
