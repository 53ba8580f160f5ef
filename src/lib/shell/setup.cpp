#include "setup.h"

#include "log/log.h"
#include "shell.h"
#include "shell_log.h"
#include "url_scheme_service.h"

namespace veldrix::shell {

void setup(Shell& shell, const Result<std::filesystem::path, std::string>& executable) {
    // The program's schemes for the current user; a failure is ignored.
    auto registered = executable ? shell.url_scheme().register_schemes(
                                       shell.configuration().product_name, *executable)
                                 : Status<std::string>(fail(executable.error()));
    if (!registered) {
        log::debug(kShellLogTarget, "URL scheme not registered: " + registered.error());
    }
    shell.create_tray();
}

}  // namespace veldrix::shell
