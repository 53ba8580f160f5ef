#pragma once
// The random identity of this installation ("device_id" in the data folder) and the computer's
// name, both sent with every sign-in.

#include <filesystem>
#include <string>

#include "common/result.h"
#include "state/store_error.h"

namespace veldrix::state {

inline constexpr char kDeviceIdFile[] = "device_id";

// The stored identity, trimmed; a new lower-case version-4 UUID (written without a line end) when
// the file is absent, unreadable, not UTF-8 or blank. What stands at the name and cannot be
// replaced by the new file (a folder) is moved aside (move_aside). A failure's description starts
// with the file's name.
Result<std::string, StoreError> load_or_create_device_id(const std::filesystem::path& data_folder);

// COMPUTERNAME when it is set and valid Unicode, else "windows". Never fails.
std::string read_device_name();

}  // namespace veldrix::state
