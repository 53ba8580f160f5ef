// The program's helper role on its own, for the tests that start the real helper process: the
// same calls as the process entry (parse_helper_args on the arguments with the executable first,
// then run_dns_helper, whose code ends the process). A command line that is no helper run ends
// with kNotAHelperRun, where the program would start the application instead.

#include <string>
#include <vector>

#include "common/platform.h"
#include "elevation/dns_helper.h"
#include "elevation/helper_command_line.h"

namespace {

constexpr int kInvalidArgument = 101;
constexpr int kNotAHelperRun = 100;

}  // namespace

int main(int argc, char** argv) {
    auto arguments = veldrix::platform::process_arguments(argc, argv);
    if (!arguments) {
        return kInvalidArgument;
    }
    auto executable = veldrix::platform::current_executable();
    std::vector<std::string> command_line{executable ? veldrix::platform::path_to_utf8(*executable)
                                                     : std::string()};
    command_line.insert(command_line.end(), arguments->begin(), arguments->end());
    auto helper = veldrix::elevation::parse_helper_args(command_line);
    if (!helper) {
        return kNotAHelperRun;
    }
    return veldrix::elevation::run_dns_helper(*helper);
}
