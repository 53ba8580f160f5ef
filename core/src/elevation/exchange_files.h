#pragma once
// How the elevated helper reads the request file and creates the result file. The folder they
// share can be written by other programs of the user (Windows) while the helper runs with
// administrator rights, so the helper reads only small regular files and never writes through a
// link, a junction or another reparse point. Failures carry the system's text.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.h"

namespace veldrix::elevation {

// Far above any request or result the program writes.
inline constexpr std::size_t kMaxExchangeFileBytes = 64 * 1024;

// The whole file, read once. A pipe, a device, a folder or a file above kMaxExchangeFileBytes
// fails instead of blocking or filling the memory.
Result<std::string, std::string> read_exchange_file(const std::filesystem::path& path);

// Creates a file that does not exist yet, in a folder that is itself no link or reparse point, and
// writes the bytes; anything already at the path, a dangling link included, fails. A file it
// created is removed again when writing fails.
Status<std::string> create_exchange_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace veldrix::elevation
