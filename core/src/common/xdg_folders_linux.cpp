#include "common/xdg_folders.h"

#include <pwd.h>
#include <unistd.h>

#include "common/platform.h"

namespace veldrix::xdg {

namespace {

// $HOME, else the account's home folder.
Result<std::filesystem::path, std::string> home_folder() {
    if (auto home = platform::env_var("HOME"); home && !home->empty()) {
        return platform::path_from_utf8(*home);
    }
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir) {
        return std::filesystem::path(entry->pw_dir);
    }
    return fail(std::string("HOME is not set"));
}

Result<std::filesystem::path, std::string> base_dir(std::string_view variable,
                                                    const std::filesystem::path& under_home) {
    if (auto value = platform::env_var(variable); value && !value->empty()) {
        std::filesystem::path path = platform::path_from_utf8(*value);
        if (path.is_absolute()) {
            return path;
        }
    }
    auto home = home_folder();
    if (!home) {
        return fail(std::move(home).error());
    }
    return *home / under_home;
}

}  // namespace

Result<std::filesystem::path, std::string> data_home() {
    return base_dir("XDG_DATA_HOME", std::filesystem::path(".local") / "share");
}

Result<std::filesystem::path, std::string> config_home() {
    return base_dir("XDG_CONFIG_HOME", ".config");
}

Result<std::filesystem::path, std::string> cache_home() {
    return base_dir("XDG_CACHE_HOME", ".cache");
}

}  // namespace veldrix::xdg
