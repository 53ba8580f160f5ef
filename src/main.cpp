// The executable's entry: the elevated DNS helper or the desktop application.

#include <optional>

#include "common/platform.h"
#include "process_entry.h"
#include "shell/run.h"

namespace {

// The helper run is not part of this build yet: every command line belongs to the application.
std::optional<veldrix::HelperRun> recognise_helper(const std::vector<std::string>&) {
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    const auto executable = veldrix::platform::current_executable();
    return veldrix::process_entry(
        veldrix::platform::process_arguments(argc, argv),
        executable ? veldrix::platform::path_to_utf8(*executable) : std::string(argv[0]),
        recognise_helper, [&] { veldrix::shell::run(argc, argv); });
}
