#pragma once
// Opening the log file without following a link placed at its name.

#include <cstdio>
#include <filesystem>

namespace veldrix::log {

// Opens the file for appending, creating it. A link at the path is never followed: it is removed
// and a new file takes its place, so the log never writes into a file elsewhere. Null when the file
// cannot be opened.
std::FILE* open_log_for_append(const std::filesystem::path& path);

}  // namespace veldrix::log
