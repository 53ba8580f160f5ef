/*
 * Encodes bytes as unpadded base64url. Each full three-byte group gives four characters, and a
 * tail of one or two bytes gives two or three, so 4 bytes give 6 characters.
 */
#include "auth/base64url.h"

#include <string_view>

namespace veldrix::auth {

std::string base64url_unpadded(std::span<const std::uint8_t> bytes) {
    constexpr std::string_view kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    // (n * 4 + 2) / 3 is the exact unpadded length: 5 bytes give 22 / 3 = 7.
    out.reserve((bytes.size() * 4 + 2) / 3);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t group = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        out += kAlphabet[(group >> 18) & 0x3F];
        out += kAlphabet[(group >> 12) & 0x3F];
        out += kAlphabet[(group >> 6) & 0x3F];
        out += kAlphabet[group & 0x3F];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        // The missing low bytes count as zero, and only the characters that carry real bits are
        // emitted, with no '='.
        std::uint32_t group = bytes[i] << 16;
        if (rest == 2) {
            group |= bytes[i + 1] << 8;
        }
        out += kAlphabet[(group >> 18) & 0x3F];
        out += kAlphabet[(group >> 12) & 0x3F];
        if (rest == 2) {
            out += kAlphabet[(group >> 6) & 0x3F];
        }
    }
    return out;
}

}  // namespace veldrix::auth
