#pragma once
// The moment a connect applied the service's DNS, as state.json records it.

#include <chrono>
#include <string>

namespace veldrix::commands {

// RFC 3339 in UTC with the offset "+00:00" (never "Z"): "2026-12-14T10:05:09.250+00:00". The
// fraction has three, six or nine digits, as few as hold the moment exactly, and is left out on a
// full second.
std::string applied_at_text(std::chrono::system_clock::time_point moment);

}  // namespace veldrix::commands
