#pragma once
// The target of the desktop shell's own log lines.

#include <string_view>

namespace veldrix::shell {

inline constexpr std::string_view kShellLogTarget = "veldrix_lib::shell";

}  // namespace veldrix::shell
