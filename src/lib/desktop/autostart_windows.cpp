#include "autostart.h"
#include "common/platform.h"
#include "registry_windows.h"

namespace veldrix::desktop {

Result<std::string, std::string> Autostart::default_location() {
    return std::string("Software\\Microsoft\\Windows\\CurrentVersion\\Run");
}

Result<bool, std::string> Autostart::is_enabled() const {
    auto value = registry::get_string(location_, app_name_);
    if (!value) {
        return fail(std::move(value.error()));
    }
    return value->has_value();
}

Status<std::string> Autostart::enable() const {
    // Quoted, so a path with blanks starts this program and nothing else.
    return registry::set_string(location_, app_name_,
                                "\"" + platform::path_to_utf8(executable_) + "\"");
}

Status<std::string> Autostart::disable() const {
    return registry::delete_value(location_, app_name_);
}

}  // namespace veldrix::desktop
