#pragma once
// Starting the checked installer silently ("/S", "/R"), without waiting for it, and leaving the
// relaunch script beside it, started hidden.

#include <filesystem>

#include "common/result.h"
#include "updater/installer_file.h"
#include "updater/update_error.h"

namespace veldrix::updater {

// Succeeds once the installer process has started; the file is held until then. Only then is the
// relaunch script written into the installer's folder and started, best effort: its failures are
// not reported. LaunchFailed (with the system's text) writes no script.
Status<UpdateError> launch_installer(InstallerFile installer,
                                     const std::filesystem::path& executable);

}  // namespace veldrix::updater
