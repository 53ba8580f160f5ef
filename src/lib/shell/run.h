#pragma once
// The application run: builds the configuration on its own thread, starts the shell's services in
// their order, creates window "main", runs set-up and then the event loop.

#include <string>
#include <vector>

namespace veldrix::shell {

// `command_line` is the process's, the program's path first. Never returns: the process ends when
// the program quits, when a later start has handed its command line to the running instance, or
// on a fatal error.
[[noreturn]] void run(const std::vector<std::string>& command_line);

}  // namespace veldrix::shell
