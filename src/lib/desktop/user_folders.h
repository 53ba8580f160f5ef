#pragma once
// Per-user folders that the desktop shell writes to.

#include <filesystem>
#include <string>

#include "common/result.h"

namespace veldrix::desktop {

// The user's local application-data folder: the known folder LocalAppData on Windows;
// $XDG_DATA_HOME, else ~/.local/share, elsewhere.
Result<std::filesystem::path, std::string> local_app_data_dir();

// The folder of the application's own files there: <local app data>/<identifier>.
Result<std::filesystem::path, std::string> app_local_dir(const std::string& identifier);

}  // namespace veldrix::desktop
