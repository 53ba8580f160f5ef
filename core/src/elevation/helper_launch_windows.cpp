/*
 * Starts the helper elevated on Windows through a ShellExecuteApi table of function pointers,
 * which shell_execute_launcher wraps into a HelperLauncher. system_helper_launcher binds the table
 * to the real system functions. The run starts hidden with the "runas" verb, is awaited without a
 * time limit, and maps a declined prompt to AccessDenied.
 */
#include "elevation/helper_launch.h"
#include "elevation/shell_execute_launcher.h"

#include <string>

#include "common/platform.h"

namespace veldrix::elevation {
namespace {

static_assert(sizeof(void*) != 8 || sizeof(SHELLEXECUTEINFOW) == 112,
              "SHELLEXECUTEINFOW has the size that ShellExecuteExW expects");

Result<std::uint32_t, dns::DnsError> start_and_wait(const ShellExecuteApi& api,
                                                    const std::filesystem::path& executable,
                                                    const std::string& parameters) {
    const std::wstring file = platform::to_wide(platform::path_to_utf8(executable));
    // Both wide strings must stay alive until ShellExecuteExW returns, since info only points into
    // them.
    const std::wstring wide_parameters = platform::to_wide(parameters);

    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = L"runas";
    info.lpFile = file.c_str();
    info.lpParameters = wide_parameters.c_str();
    info.nShow = SW_HIDE;
    if (!api.shell_execute_ex(&info)) {
        const DWORD error = api.get_last_error();
        // A declined prompt gets its own error, AccessDenied, apart from other start failures.
        if (error == kErrorCancelled) {
            return fail(dns::DnsError::access_denied());
        }
        return fail(dns::DnsError::win32(kHelperStartFailedText, error));
    }
    const DWORD waited = api.wait_for_single_object(info.hProcess, INFINITE);
    DWORD exit_code = 0;
    // A failure leaves the preset 0.
    api.get_exit_code_process(info.hProcess, &exit_code);
    // The process handle is closed before the wait's result is checked, so a failed wait does not
    // leave it open.
    if (info.hProcess != nullptr) {
        api.close_handle(info.hProcess);
    }
    if (waited != WAIT_OBJECT_0) {
        return fail(dns::DnsError::win32(kHelperWaitFailedText, waited));
    }
    // The exit code is read even after a failed wait, but it is returned only when the wait gave
    // WAIT_OBJECT_0.
    return static_cast<std::uint32_t>(exit_code);
}

}  // namespace

const ShellExecuteApi& system_shell_execute_api() {
    // The function-local static is built once, on the first call.
    static const ShellExecuteApi api{&ShellExecuteExW, &GetLastError, &WaitForSingleObject,
                                     &GetExitCodeProcess, &CloseHandle};
    return api;
}

HelperLauncher shell_execute_launcher(const ShellExecuteApi& api) {
    // The table is captured by value, so the launcher keeps its own copy of the pointers.
    return [api](const std::filesystem::path& executable, const std::string& parameters) {
        return start_and_wait(api, executable, parameters);
    };
}

HelperLauncher system_helper_launcher() {
    return shell_execute_launcher(system_shell_execute_api());
}

}  // namespace veldrix::elevation
