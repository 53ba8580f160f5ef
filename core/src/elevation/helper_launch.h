#pragma once
// Starting the helper: the program's own executable with the helper's parameter text, elevated
// where the system has elevation, waited for without a time limit.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "common/result.h"
#include "dns/dns_error.h"

namespace veldrix::elevation {

// ERROR_CANCELLED: the user declined the elevation prompt.
inline constexpr std::uint32_t kErrorCancelled = 1223;

// The launchers' texts for a helper that could not be started, and for one that was started but
// whose end could not be awaited (it may have changed the adapter, or may still do so).
inline constexpr char kHelperStartFailedText[] = "اجرای helper با دسترسی ادمین ناموفق بود";
inline constexpr char kHelperWaitFailedText[] = "انتظار برای helper ناموفق بود";

// Gives the helper's exit code, or why it could not be started or awaited.
using HelperLauncher = std::function<Result<std::uint32_t, dns::DnsError>(
    const std::filesystem::path& executable, const std::string& parameters)>;

// Windows: ShellExecuteExW with the verb "runas", hidden, then WaitForSingleObject and
// GetExitCodeProcess. A declined prompt is AccessDenied; another failure to start is Win32
// kHelperStartFailedText with GetLastError's code; a failed wait is Win32 kHelperWaitFailedText
// with the wait's return value.
// Linux, where the simulated network needs no rights: the executable is started directly
// (posix_spawn, no shell, no search path) with the parameter text split by the Windows rules, as
// the helper would see it on Windows, and with no descriptor but the standard streams; a helper
// ended by a signal gives 128 plus its number. The errors are those above, with the system's
// error number.
HelperLauncher system_helper_launcher();

}  // namespace veldrix::elevation
