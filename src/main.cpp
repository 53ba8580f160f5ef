// The executable's entry: the elevated DNS helper or the desktop application.

#include <optional>

#include "common/platform.h"
#include "elevation/dns_helper.h"
#include "elevation/helper_command_line.h"
#include "process_entry.h"
#include "setup.h"
#include "shell/run.h"

namespace {

std::optional<veldrix::HelperRun> recognise_helper(const std::vector<std::string>& arguments) {
    auto helper = veldrix::elevation::parse_helper_args(arguments);
    if (!helper) {
        return std::nullopt;
    }
    return veldrix::HelperRun(
        [args = *helper] { return veldrix::elevation::run_dns_helper(args); });
}

}  // namespace

int main(int argc, char** argv) {
    const auto executable = veldrix::platform::current_executable();
    return veldrix::process_entry(veldrix::platform::process_arguments(argc, argv),
                                  executable ? veldrix::platform::path_to_utf8(*executable)
                                             : std::string(argc > 0 ? argv[0] : ""),
                                  recognise_helper,
                                  [](const std::vector<std::string>& command_line) {
                                      veldrix::shell::run(command_line, veldrix::setup);
                                  });
}
