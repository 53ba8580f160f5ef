#pragma once
// The digest check of the downloaded installer against the digest the service published.

#include <filesystem>
#include <string_view>

#include "common/result.h"
#include "updater/installer_file.h"
#include "updater/update_error.h"

namespace veldrix::updater {

// Hashes the file as it reads it, in bounded memory, and compares its SHA-256 with `expected`: the
// expected text trimmed of Unicode white space must be the 64 hexadecimal digits, ASCII letters in
// either case; nothing else is stripped. A match gives the file, still held for the launch.
// ReadFailed leaves the file where it is; ChecksumMismatch deletes it (best effort).
Result<InstallerFile, UpdateError> verify_installer_sha256(const std::filesystem::path& installer,
                                                           std::string_view expected);

}  // namespace veldrix::updater
