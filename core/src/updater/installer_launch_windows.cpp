#include <windows.h>

#include <string>

#include "common/platform.h"
#include "updater/installer_launch.h"
#include "updater/relaunch_script.h"

namespace veldrix::updater {
namespace {

// Starts `program` (a full path, so no search) with `command_line`; false when it did not start.
bool start_process(const std::wstring& program, std::wstring command_line, DWORD flags) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE, flags,
                        nullptr, nullptr, &startup, &process)) {
        return false;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

// cmd.exe from the system folder, never one found through the search path or working folder.
void start_hidden_script(const std::filesystem::path& script,
                         const std::filesystem::path& executable) {
    std::wstring system_folder(MAX_PATH, L'\0');
    const UINT length =
        GetSystemDirectoryW(system_folder.data(), static_cast<UINT>(system_folder.size()));
    if (length == 0 || length >= system_folder.size()) {
        return;
    }
    system_folder.resize(length);
    const std::filesystem::path cmd = std::filesystem::path(system_folder) / L"cmd.exe";
    start_process(cmd.native(), relaunch_batch_command_line(cmd, script, executable),
                  CREATE_NO_WINDOW);
}

}  // namespace

Status<UpdateError> launch_installer(InstallerFile installer,
                                     const std::filesystem::path& executable) {
    const std::wstring program = installer.path().native();
    if (!start_process(program, L"\"" + program + L"\" /S /R", 0)) {
        return fail(
            UpdateError{UpdateError::LaunchFailed{platform::system_error_text(GetLastError())}});
    }
    installer.release();
    if (const auto script = write_relaunch_script(installer.path().parent_path(),
                                                  kRelaunchBatchName, relaunch_batch_script())) {
        start_hidden_script(*script, executable);
    }
    return {};
}

}  // namespace veldrix::updater
