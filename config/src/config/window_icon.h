#pragma once
// The application's default window icon as plain pixels, which the tray icon is made from.

#include <cstdint>
#include <optional>
#include <vector>

namespace veldrix::config {

struct WindowIcon {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;  // 4 bytes a pixel, rows from top to bottom
};

// Windows: icon group 32512 of the running executable at the system's large-icon size.
// Linux: the 128-pixel application icon compiled into the program.
// Nothing when the icon cannot be loaded; the program goes on without it.
std::optional<WindowIcon> load_default_window_icon();

}  // namespace veldrix::config
