#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "browser_opener.h"
#include "quiet_process_linux.h"

namespace veldrix::desktop {

Status<std::string> open_in_browser(const std::string& url) {
    // Quiet: a browser may print the address it was given.
    const auto child = spawn_quietly({"xdg-open", url});
    if (!child) {
        return fail("cannot start xdg-open: " + std::string(std::strerror(child.error())));
    }
    // xdg-open may run as long as the browser does; it is reaped whenever it ends.
    std::thread([pid = *child] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return {};
}

}  // namespace veldrix::desktop
