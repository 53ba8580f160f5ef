#pragma once
// Base64 (RFC 4648) in its two uses here: the standard alphabet with "=" padding (content hashes of
// the page) and the URL- and file-name-safe alphabet without padding (the sign-in challenge).

#include <cstdint>
#include <span>
#include <string>

namespace veldrix {

std::string base64(std::span<const std::uint8_t> bytes);
std::string base64url_unpadded(std::span<const std::uint8_t> bytes);

}  // namespace veldrix
