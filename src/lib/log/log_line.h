#pragma once
// The shape of one log line: "[2025-01-31][13:45:07][target][LEVEL] message", date and time in UTC.

#include <chrono>
#include <string>
#include <string_view>

namespace veldrix::log {

enum class Level { Trace, Debug, Info, Warn, Error };

std::string_view level_name(Level level);

// The line without its line end. The message is written as given; redaction happens before.
std::string format_line(std::chrono::system_clock::time_point when, std::string_view target,
                        Level level, std::string_view message);

}  // namespace veldrix::log
