/*
 * Decodes the PNG icon compiled into the program into 4-byte RGBA pixels with libpng's simplified
 * reading API, giving nothing on any decoding failure.
 */
#include <png.h>

#include "config/app_icon_png.h"
#include "config/window_icon.h"

namespace veldrix::config {

std::optional<WindowIcon> load_default_window_icon() {
    const std::span<const std::uint8_t> png = app_icon_png();
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) {
        return std::nullopt;
    }
    // The format must be set before PNG_IMAGE_SIZE, which sizes the buffer from it: 128 by 128
    // RGBA gives 65536 bytes.
    image.format = PNG_FORMAT_RGBA;
    WindowIcon icon{image.width, image.height, std::vector<std::uint8_t>(PNG_IMAGE_SIZE(image))};
    // Finishing releases the reader's state whether it succeeds or not.
    if (!png_image_finish_read(&image, nullptr, icon.rgba.data(), 0, nullptr)) {
        return std::nullopt;
    }
    return icon;
}

}  // namespace veldrix::config
