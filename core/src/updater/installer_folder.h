#pragma once
// Where the installer is downloaded and the relaunch script is written: a folder that only the
// current user can reach, so that nobody else can put a file there first or swap one in.

#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.h"

namespace veldrix::updater {

// Windows: "Veldrix" in the user's temporary folder (GetTempPathW, inside the user's profile).
// Linux: "Veldrix" in the user's cache folder, never in the shared /tmp. Only named here; the
// download creates it.
Result<std::filesystem::path, std::string> installer_folder();

// "Veldrix-<version>.exe" in `folder`, the version exactly as the release gives it.
std::filesystem::path installer_path(const std::filesystem::path& folder, std::string_view version);

}  // namespace veldrix::updater
