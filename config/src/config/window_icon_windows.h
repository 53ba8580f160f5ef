#pragma once
// The Windows side of the default window icon: an icon handle read back as RGBA pixels.

#include <windows.h>

#include <string>

#include "common/result.h"
#include "config/window_icon.h"

namespace veldrix::config {

// The icon's colour image at width by height as RGBA, rows from top to bottom. When no pixel of the
// colour image carries any alpha, the transparency comes from the mask: opaque where the mask is 0.
// The icon stays the caller's.
Result<WindowIcon, std::string> icon_pixels(HICON icon, int width, int height);

}  // namespace veldrix::config
