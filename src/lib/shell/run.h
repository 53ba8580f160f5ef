#pragma once
// The application run: builds the configuration on its own thread, starts the shell's services in
// their order, creates window "main", runs the program's set-up and then the event loop.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/result.h"

namespace veldrix::shell {

class Shell;

// The program's set-up, run once after window "main" exists and before the event loop handles any
// event. What it gives is the program's shared state, kept until the process ends; an error ends
// the process.
using SetUp = std::function<Result<std::shared_ptr<void>, std::string>(
    Shell& shell, const Result<std::filesystem::path, std::string>& executable)>;

// `command_line` is the process's, the program's path first. Never returns: the process ends when
// the program quits, when a later start has handed its command line to the running instance, or
// on a fatal error.
[[noreturn]] void run(const std::vector<std::string>& command_line, const SetUp& setup);

}  // namespace veldrix::shell
