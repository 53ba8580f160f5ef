#include "common/platform.h"
#include "registry_windows.h"
#include "url_scheme_registration.h"

namespace veldrix::desktop {

Result<std::string, std::string> default_url_scheme_location() {
    return std::string("Software\\Classes");
}

Status<std::string> register_url_scheme(const UrlSchemeHandler& handler,
                                        const std::string& location) {
    const std::string key = location + "\\" + handler.scheme;
    const std::string program = "\"" + platform::path_to_utf8(handler.executable) + "\"";
    const struct {
        std::string key;
        std::string name;
        std::string value;
    } values[] = {
        {key, "", "URL:" + handler.app_name},
        {key, "URL Protocol", ""},
        {key + "\\DefaultIcon", "", program + ",0"},
        {key + "\\shell\\open\\command", "", program + " \"%1\""},
    };
    for (const auto& entry : values) {
        if (auto written = registry::set_string(entry.key, entry.name, entry.value); !written) {
            return written;
        }
    }
    return {};
}

}  // namespace veldrix::desktop
