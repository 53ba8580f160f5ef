#include "xdg_folders.h"

#include "common/platform.h"

namespace veldrix::desktop::xdg {

namespace {

Result<std::filesystem::path, std::string> base_dir(std::string_view variable,
                                                    const std::filesystem::path& under_home) {
    if (auto value = platform::env_var(variable); value && !value->empty()) {
        std::filesystem::path path = platform::path_from_utf8(*value);
        if (path.is_absolute()) {
            return path;
        }
    }
    auto home = platform::env_var("HOME");
    if (!home || home->empty()) {
        return fail(std::string("HOME is not set"));
    }
    return platform::path_from_utf8(*home) / under_home;
}

}  // namespace

Result<std::filesystem::path, std::string> data_home() {
    return base_dir("XDG_DATA_HOME", std::filesystem::path(".local") / "share");
}

Result<std::filesystem::path, std::string> config_home() {
    return base_dir("XDG_CONFIG_HOME", ".config");
}

}  // namespace veldrix::desktop::xdg
