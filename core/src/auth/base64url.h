#pragma once
// Base64 with the URL- and file-name-safe alphabet and no padding (RFC 4648, section 5).

#include <cstdint>
#include <span>
#include <string>

namespace veldrix::auth {

std::string base64url_unpadded(std::span<const std::uint8_t> bytes);

}  // namespace veldrix::auth
