#pragma once
// The Windows helper start behind HelperLauncher, over a table of the system functions so that the
// outcomes Wine cannot produce (a declined elevation prompt, a failed wait) can be driven by
// stand-ins. Windows only.

#include <windows.h>

#include <shellapi.h>

#include "elevation/helper_launch.h"

namespace veldrix::elevation {

struct ShellExecuteApi {
    BOOL(WINAPI* shell_execute_ex)(SHELLEXECUTEINFOW* info);
    DWORD(WINAPI* get_last_error)();
    DWORD(WINAPI* wait_for_single_object)(HANDLE handle, DWORD milliseconds);
    BOOL(WINAPI* get_exit_code_process)(HANDLE process, LPDWORD code);
    BOOL(WINAPI* close_handle)(HANDLE handle);
};

const ShellExecuteApi& system_shell_execute_api();

HelperLauncher shell_execute_launcher(const ShellExecuteApi& api);

}  // namespace veldrix::elevation
