#pragma once
// The program put together: the set-up that the shell runs once, after window "main" exists and
// before any other event is handled. It makes the data folder, the application context and the
// page's commands, the sign-in callbacks of the URL scheme, the tray, the start-up reconcile of
// state.json, then the background monitor.

#include <filesystem>
#include <memory>
#include <string>

#include "common/result.h"

namespace veldrix {

namespace shell {
class Shell;
}

// Gives what the program shares (the context, the task pool and the dispatcher), to be kept until
// the process ends. Fails only when the application context cannot be built (a base URL of the
// build is invalid).
Result<std::shared_ptr<void>, std::string> setup(
    shell::Shell& shell, const Result<std::filesystem::path, std::string>& executable);

}  // namespace veldrix
