#pragma once
// Release versions: exactly three unsigned 64-bit numbers, "major.minor.patch".

#include <array>
#include <cstdint>
#include <string_view>

#include "common/result.h"
#include "updater/update_error.h"

namespace veldrix::updater {

using Version = std::array<std::uint64_t, 3>;

// The whole text is trimmed of Unicode white space; each piece is an optional "+" and one or more
// ASCII digits (leading zeros allowed). Fails with InvalidVersion carrying the untrimmed text.
Result<Version, UpdateError> parse_version(std::string_view text);

// Whether `candidate` is strictly greater than `current`, part by part. The candidate is parsed
// first, so its error wins.
Result<bool, UpdateError> is_newer_version(std::string_view candidate, std::string_view current);

}  // namespace veldrix::updater
