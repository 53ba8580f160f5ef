#include "setup.h"

#include "log/log.h"
#include "shell.h"
#include "shell_log.h"
#include "url_scheme_service.h"

namespace veldrix::shell {

void setup(Shell& shell, const Result<std::filesystem::path, std::string>& executable) {
    // The program's schemes for the current user, off the path to the first paint; a failure is
    // ignored.
    if (executable) {
        shell.url_scheme().register_schemes_in_background(shell.configuration().product_name,
                                                          *executable);
    } else {
        log::debug(kShellLogTarget, "URL scheme not registered: " + executable.error());
    }
    shell.create_tray();
}

}  // namespace veldrix::shell
