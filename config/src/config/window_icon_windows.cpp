/*
 * Turns the executable's icon resource into top-down RGBA pixels. The icon is loaded at the
 * system's large-icon size. GetIconInfo yields its colour and mask bitmaps, and GetDIBits reads
 * them through a memory device context. When the colour image has no alpha at all, the mask
 * supplies it. A final pass swaps blue and red. Two small RAII holders free the bitmaps and the
 * device context on every return path. The icon itself is destroyed by the loader.
 */
#include "config/window_icon_windows.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace veldrix::config {
namespace {

// The application's icon group in the executable's resources.
constexpr WORD kAppIconResource = 32512;

// GetIconInfo hands the caller new bitmaps that must be deleted; the destructor does that on every
// return from icon_pixels.
struct BitmapsOf {
    ICONINFO info{};
    ~BitmapsOf() {
        if (info.hbmColor != nullptr) {
            DeleteObject(info.hbmColor);
        }
        if (info.hbmMask != nullptr) {
            DeleteObject(info.hbmMask);
        }
    }
};

// A memory DC compatible with the screen; it is null when creation fails, which icon_pixels checks
// before use.
struct MemoryDc {
    HDC dc = CreateCompatibleDC(nullptr);
    ~MemoryDc() {
        if (dc != nullptr) {
            DeleteDC(dc);
        }
    }
};

// The bitmap as 32-bit BGRA pixels, rows from top to bottom (a negative height asks for that
// order).
Result<std::vector<std::uint8_t>, std::string> read_bitmap(HDC dc, HBITMAP bitmap, int width,
                                                           int height) {
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    format.bmiHeader.biWidth = width;
    format.bmiHeader.biHeight = -height;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    // Sizes are multiplied as size_t, e.g. 32 by 32 gives 4096 bytes.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) *
                                     static_cast<std::size_t>(height) * 4);
    const int rows =
        GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), pixels.data(), &format, DIB_RGB_COLORS);
    // GetDIBits returns 0 on failure, and the message clamps any negative count to 0.
    if (rows < height) {
        return fail(std::string("reading the icon's bitmap gave ") +
                    std::to_string(rows < 0 ? 0 : rows) + " of " + std::to_string(height) +
                    " rows");
    }
    return pixels;
}

}  // namespace

Result<WindowIcon, std::string> icon_pixels(HICON icon, int width, int height) {
    BitmapsOf bitmaps;
    if (!GetIconInfo(icon, &bitmaps.info)) {
        return fail(std::string("GetIconInfo failed with error ") + std::to_string(GetLastError()));
    }
    if (bitmaps.info.hbmColor == nullptr) {
        return fail(std::string("monochrome icons are not supported"));
    }
    MemoryDc memory;
    if (memory.dc == nullptr) {
        return fail(std::string("CreateCompatibleDC failed"));
    }
    auto color = read_bitmap(memory.dc, bitmaps.info.hbmColor, width, height);
    if (!color) {
        return fail(std::move(color.error()));
    }
    std::vector<std::uint8_t>& pixels = color.value();

    bool has_alpha = false;
    // Alpha is every fourth byte from offset 3; the scan stops at the first non-zero one.
    for (std::size_t a = 3; a < pixels.size() && !has_alpha; a += 4) {
        has_alpha = pixels[a] != 0;
    }
    if (!has_alpha) {
        // The mask is read as 32-bit too, so each mask pixel fills 4 bytes and its first byte
        // stands for it.
        auto mask = read_bitmap(memory.dc, bitmaps.info.hbmMask, width, height);
        if (!mask) {
            return fail(std::move(mask.error()));
        }
        // Both buffers come from the same width and height, so this is normally width times height
        // pixels.
        const std::size_t count = std::min(pixels.size(), mask.value().size()) / 4;
        for (std::size_t p = 0; p < count; ++p) {
            // A zero mask pixel becomes opaque (255) and any other becomes transparent (0), e.g. a
            // white mask byte 255 gives alpha 0.
            pixels[p * 4 + 3] = mask.value()[p * 4] == 0 ? 255 : 0;
        }
    }
    // GetDIBits gives BGRA; swapping bytes 0 and 2 turns e.g. 10,20,30,255 into 30,20,10,255.
    for (std::size_t p = 0; p + 3 < pixels.size(); p += 4) {
        std::swap(pixels[p], pixels[p + 2]);
    }
    return WindowIcon{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                      std::move(pixels)};
}

std::optional<WindowIcon> load_default_window_icon() {
    int width = GetSystemMetrics(SM_CXICON);
    int height = GetSystemMetrics(SM_CYICON);
    // GetSystemMetrics returns 0 on failure, in which case 32 by 32 is used.
    width = width > 0 ? width : 32;
    height = height > 0 ? height : 32;
    // The null module name means the running executable; the requested size picks the image from
    // the icon group.
    HANDLE loaded = LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kAppIconResource),
                               IMAGE_ICON, width, height, LR_DEFAULTCOLOR);
    if (loaded == nullptr) {
        return std::nullopt;
    }
    HICON icon = static_cast<HICON>(loaded);
    auto pixels = icon_pixels(icon, width, height);
    // icon_pixels leaves the icon to the caller, so it is destroyed here before the result is
    // checked, freeing it on both paths.
    DestroyIcon(icon);
    if (!pixels) {
        return std::nullopt;
    }
    return std::move(pixels.value());
}

}  // namespace veldrix::config
