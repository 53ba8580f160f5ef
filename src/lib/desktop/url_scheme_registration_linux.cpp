#include <sys/wait.h>

#include <cerrno>
#include <vector>

#include "common/platform.h"
#include "common/xdg_folders.h"
#include "desktop_entry.h"
#include "quiet_process_linux.h"
#include "url_scheme_registration.h"

namespace veldrix::desktop {

namespace {

// Runs a program found on PATH with fixed arguments, quietly, and waits for it; false when it
// could not run or did not succeed.
bool run_quietly(std::vector<std::string> arguments) {
    const auto child = spawn_quietly(std::move(arguments));
    if (!child) {
        return false;
    }
    int status = 0;
    while (waitpid(*child, &status, 0) < 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

std::string url_handler_file_name(const std::string& scheme) {
    return scheme + "-url-handler.desktop";
}

Result<std::string, std::string> default_url_scheme_location() {
    auto data = xdg::data_home();
    if (!data) {
        return fail(std::move(data.error()));
    }
    return platform::path_to_utf8(*data / "applications");
}

Status<std::string> register_url_scheme(const UrlSchemeHandler& handler,
                                        const std::string& location) {
    const std::string file_name = url_handler_file_name(handler.scheme);
    const std::string content = "[Desktop Entry]\nType=Application\nName=" + handler.app_name +
                                "\nExec=" + desktop_exec_value(handler.executable, "%u") +
                                "\nTerminal=false\nNoDisplay=true\nMimeType=x-scheme-handler/" +
                                handler.scheme + ";\n";
    const auto file = platform::path_from_utf8(location) / platform::path_from_utf8(file_name);
    // Unchanged since an earlier start: nothing to write and no tool to run.
    if (desktop_file_holds(file, content)) {
        return {};
    }
    auto written = write_desktop_file(file, content);
    if (!written) {
        return written;
    }
    run_quietly({"xdg-mime", "default", file_name, "x-scheme-handler/" + handler.scheme});
    return {};
}

}  // namespace veldrix::desktop
