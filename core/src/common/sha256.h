#pragma once
// SHA-256 (OpenSSL's libcrypto on Linux, BCrypt on Windows).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace veldrix {

std::array<std::uint8_t, 32> sha256(std::string_view bytes);
std::string sha256_hex(std::string_view bytes);  // 64 lower-case hexadecimal digits

}  // namespace veldrix
