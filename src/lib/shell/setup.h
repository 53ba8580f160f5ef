#pragma once
// Set-up, once, after window "main" exists and before any other event is handled: the data
// folder, the application context and the page's commands, the sign-in callbacks of the URL
// scheme, the tray, the start-up reconcile of state.json, then the background monitor.

#include <filesystem>
#include <memory>
#include <string>

#include "app_context.h"
#include "command_dispatcher.h"
#include "common/result.h"
#include "task_pool.h"

namespace veldrix::shell {

class Shell;

// What set-up builds; it lives until the process ends.
struct Application {
    commands::AppContext context;
    std::shared_ptr<commands::TaskPool> tasks;
    std::unique_ptr<commands::CommandDispatcher> dispatcher;
};

// Fails only when the application context cannot be built (a base URL of the build is invalid).
Result<std::unique_ptr<Application>, std::string> setup(
    Shell& shell, const Result<std::filesystem::path, std::string>& executable);

}  // namespace veldrix::shell
