#pragma once
// The system's description of a Windows error code, as UTF-8. Windows only.

#include <cstdint>
#include <string>

namespace veldrix::elevation {

std::string windows_error_text(std::uint32_t code);

}  // namespace veldrix::elevation
