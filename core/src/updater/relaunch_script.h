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

// The Windows batch script, UTF-8 without a byte-order mark, each line ending in CR LF. cmd reads
// a batch file in the console's code page, so the script switches it to UTF-8 before the lines
// that name the program; a path with Persian letters would come out garbled otherwise. The name and
// the path are quoted with double quotes and not otherwise escaped (neither can hold one). A name
// that is not valid Unicode is replaced by "veldrix.exe", and what is not valid Unicode in the path
// by U+FFFD.
std::string relaunch_batch_script(const std::filesystem::path& executable);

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
