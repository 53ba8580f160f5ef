#pragma once
// The self-update commands: check_update answers the service's latest release when it is newer
// than this program; install_update downloads, checks and starts its installer and ends the
// process. Neither writes a log line; every failure is one fixed Persian sentence.

#include <filesystem>
#include <functional>
#include <string>

#include "app/app_handle.h"
#include "app_context.h"
#include "command_handlers.h"
#include "common/result.h"
#include "updater/installer_download.h"

namespace veldrix::commands {

// What install_update reaches besides the service; tests replace them.
struct UpdateSettings {
    // The folder of the installer and the relaunch script.
    std::function<Result<std::filesystem::path, std::string>()> installer_folder;
    updater::DownloadSettings download;
    // Ends the process with the code; never returns.
    std::function<void(int exit_code)> end_process;
};

// The platform's folder, the build's trusted authorities, a stall limit of a minute and the
// process's real end.
UpdateSettings update_settings();

CommandResult check_update(app::AppHandle& app, const AppContext& context);
// Answers only on failure: after the installer has started, the process ends with exit code 0.
CommandResult install_update(app::AppHandle& app, const AppContext& context,
                             const UpdateSettings& settings);

}  // namespace veldrix::commands
