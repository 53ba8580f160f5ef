#include <system_error>

#include "autostart.h"
#include "common/platform.h"
#include "common/xdg_folders.h"
#include "desktop_entry.h"

namespace veldrix::desktop {

namespace {

std::filesystem::path entry_file(const std::string& location, const std::string& app_name) {
    return platform::path_from_utf8(location) / platform::path_from_utf8(app_name + ".desktop");
}

}  // namespace

Result<std::string, std::string> Autostart::default_location() {
    auto config = xdg::config_home();
    if (!config) {
        return fail(std::move(config.error()));
    }
    return platform::path_to_utf8(*config / "autostart");
}

Result<bool, std::string> Autostart::is_enabled() const {
    std::error_code error;
    const bool present = std::filesystem::exists(entry_file(location_, app_name_), error);
    if (error) {
        return fail("cannot read the autostart entry: " + error.message());
    }
    return present;
}

Status<std::string> Autostart::enable() const {
    const std::string content =
        "[Desktop Entry]\nType=Application\nVersion=1.0\nName=" + app_name_ +
        "\nExec=" + desktop_exec_value(executable_) + "\nStartupNotify=false\nTerminal=false\n";
    return write_desktop_file(entry_file(location_, app_name_), content);
}

Status<std::string> Autostart::disable() const {
    std::error_code error;
    std::filesystem::remove(entry_file(location_, app_name_), error);
    if (error) {
        return fail("cannot remove the autostart entry: " + error.message());
    }
    return {};
}

}  // namespace veldrix::desktop
