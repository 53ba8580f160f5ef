#pragma once
// The script left behind after the installer has started: it waits about 30 seconds, looks for a
// running process of the program's name, and starts the program by its full path only when none
// runs. It covers an installer that does not start the program again itself.

#include <filesystem>
#include <optional>
#include <string>

namespace veldrix::updater {

inline constexpr char kRelaunchBatchName[] = "relaunch.cmd";
inline constexpr char kRelaunchShellName[] = "relaunch.sh";

// The Windows batch script, four lines each ending in CR LF. cmd reads a batch file in the
// console's code page, not as UTF-8, so a program path with Persian letters written into the
// script would come out garbled; the script therefore takes the program's full path as its first
// argument, which reaches it as Unicode, and names the program by that argument's file name.
std::string relaunch_batch_script();

#ifdef _WIN32
// The command line that runs `script` with `cmd` and hands it the program's path. "/S" makes cmd
// strip exactly the outer pair of quotes, which keeps the quotes around each path whatever
// characters the paths hold (none can hold a quote).
std::wstring relaunch_batch_command_line(const std::filesystem::path& cmd,
                                         const std::filesystem::path& script,
                                         const std::filesystem::path& executable);
#endif

// Writes the script as `name` into `folder` (created with its missing parents), replacing an
// earlier one; its path, or nothing when the folder or the file cannot be written.
std::optional<std::filesystem::path> write_relaunch_script(const std::filesystem::path& folder,
                                                           const char* name,
                                                           const std::string& script);

#ifndef _WIN32
// The same four steps as a POSIX shell script, for Linux: the name and the path are the file
// system's own bytes in single quotes.
std::string relaunch_shell_script(const std::filesystem::path& executable);
#endif

}  // namespace veldrix::updater
