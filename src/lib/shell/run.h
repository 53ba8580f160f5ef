#pragma once
// The application run: builds the configuration on its own thread, starts the shell's services in
// their order, creates window "main", runs set-up and then the event loop.

namespace veldrix::shell {

// Never returns: the process ends when the program quits, when a later start has handed its
// command line to the running instance, or on a fatal error.
[[noreturn]] void run(int& argc, char** argv);

}  // namespace veldrix::shell
