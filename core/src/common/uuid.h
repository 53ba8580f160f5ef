#pragma once
// Random version-4 UUIDs and random bytes from the operating system's random source
// (getrandom on Linux, BCryptGenRandom on Windows).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace veldrix {

// Fills the buffer; the process ends when the operating system has no randomness to give, since
// every identifier and secret of the program depends on it.
void random_bytes(std::span<std::uint8_t> out);

std::string uuid_v4();         // lower-case hyphenated: 8-4-4-4-12, 36 characters
std::string uuid_v4_simple();  // the same 32 lower-case hexadecimal digits without hyphens
// True for the lower-case hyphenated form of a version-4, variant-1 UUID.
bool is_uuid_v4(std::string_view text);

}  // namespace veldrix
