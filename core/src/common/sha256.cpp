#include "common/sha256.h"

namespace veldrix {

std::string sha256_hex(std::string_view bytes) {
    constexpr char kHexDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(64);
    for (const std::uint8_t byte : sha256(bytes)) {
        out += kHexDigits[byte >> 4];
        out += kHexDigits[byte & 0x0F];
    }
    return out;
}

}  // namespace veldrix
