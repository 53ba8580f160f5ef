#pragma once
// Opens an address with the system's default handler (the default browser for a web address),
// without waiting for it: ShellExecuteExW on Windows, xdg-open elsewhere. The address is handed
// over as one argument, never through a shell.

#include <string>

#include "common/result.h"

namespace veldrix::desktop {

// Fails with the system's text when the handler cannot be started.
Status<std::string> open_in_browser(const std::string& url);

}  // namespace veldrix::desktop
