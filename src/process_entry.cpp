#include "process_entry.h"

namespace veldrix {

int process_entry(const Result<std::vector<std::string>, platform::InvalidArgument>& arguments,
                  const std::string& executable, const HelperRecogniser& recognise_helper,
                  const ApplicationRun& run_application) {
    if (!arguments) {
        return invalid_command_line_exit_code;
    }
    std::vector<std::string> command_line;
    command_line.reserve(arguments->size() + 1);
    command_line.push_back(executable);
    command_line.insert(command_line.end(), arguments->begin(), arguments->end());
    if (auto helper = recognise_helper(command_line)) {
        return (*helper)();
    }
    run_application(command_line);
    return 0;
}

}  // namespace veldrix
