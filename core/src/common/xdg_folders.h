#pragma once
// The XDG base directories (Linux): a variable counts only when it holds an absolute path,
// otherwise the folder under the home folder takes its place.

#include <filesystem>
#include <string>

#include "common/result.h"

namespace veldrix::xdg {

Result<std::filesystem::path, std::string> data_home();    // $XDG_DATA_HOME or ~/.local/share
Result<std::filesystem::path, std::string> config_home();  // $XDG_CONFIG_HOME or ~/.config
Result<std::filesystem::path, std::string> cache_home();   // $XDG_CACHE_HOME or ~/.cache

}  // namespace veldrix::xdg
