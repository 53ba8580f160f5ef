#pragma once
// The process-wide logger: every level, each line to standard output and to the log file.
// Until start() names the file, lines go to standard output only. Safe from any thread.

#include <filesystem>
#include <string_view>

#include "log_line.h"

namespace veldrix::log {

// The program's own lines.
inline constexpr std::string_view commands_target = "veldrix_lib::commands";

// Opens the log file (creating its folder) and sends every later line there too.
void start(const std::filesystem::path& file);

// Writes one line; the message is redacted first (redaction.h).
void write(std::string_view target, Level level, std::string_view message);

inline void debug(std::string_view target, std::string_view message) {
    write(target, Level::Debug, message);
}
inline void info(std::string_view target, std::string_view message) {
    write(target, Level::Info, message);
}
inline void warn(std::string_view target, std::string_view message) {
    write(target, Level::Warn, message);
}
inline void error(std::string_view target, std::string_view message) {
    write(target, Level::Error, message);
}

// Pushes out whatever standard output still holds (the file is flushed line by line).
void flush();

}  // namespace veldrix::log
