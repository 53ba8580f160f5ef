#pragma once
// The executable's two roles: the elevated DNS helper, chosen from the command line alone before
// anything else is set up, or the desktop application.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/platform.h"
#include "common/result.h"

namespace veldrix {

inline constexpr int invalid_command_line_exit_code = 101;

// The helper run that a command line asks for; it gives the process exit code.
using HelperRun = std::function<int()>;
// Recognises the helper's command line (the arguments with the executable first).
using HelperRecogniser =
    std::function<std::optional<HelperRun>(const std::vector<std::string>& arguments)>;
// The application run, given the same command line.
using ApplicationRun = std::function<void(const std::vector<std::string>& command_line)>;

// The process's outcome: 101 for an argument that is not valid Unicode (nothing else runs), the
// helper's exit code when the recogniser claims the command line, else 0 once the application
// run has returned.
int process_entry(const Result<std::vector<std::string>, platform::InvalidArgument>& arguments,
                  const std::string& executable, const HelperRecogniser& recognise_helper,
                  const ApplicationRun& run_application);

}  // namespace veldrix
