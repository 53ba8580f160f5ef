// The process entry with a stand-in helper: "--probe-helper" runs a helper that ends with exit
// code 2; any other command line runs an application that prints its arguments and returns.

#include <cstdio>

#include "common/platform.h"
#include "process_entry.h"

int main(int argc, char** argv) {
    const auto arguments = veldrix::platform::process_arguments(argc, argv);
    return veldrix::process_entry(
        arguments, "probe",
        [](const std::vector<std::string>& command_line) -> std::optional<veldrix::HelperRun> {
            if (command_line.size() > 1 && command_line[1] == "--probe-helper") {
                return veldrix::HelperRun([] { return 2; });
            }
            return std::nullopt;
        },
        [](const std::vector<std::string>& command_line) {
            for (std::size_t index = 1; index < command_line.size(); ++index) {
                std::printf("%s\n", command_line[index].c_str());
            }
        });
}
