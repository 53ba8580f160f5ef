#include "config/window_icon_windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace veldrix::config {
namespace {

// A 32-bit colour bitmap from BGRA pixels, rows from top to bottom.
HBITMAP colour_bitmap(int width, int height, const std::vector<std::uint8_t>& bgra) {
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    format.bmiHeader.biWidth = width;
    format.bmiHeader.biHeight = -height;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap != nullptr) {
        std::copy(bgra.begin(), bgra.end(), static_cast<std::uint8_t*>(bits));
    }
    return bitmap;
}

// A 4 by 4 icon whose colour image holds `bgra` and whose mask rows are given as bit patterns.
HICON icon_4x4(const std::vector<std::uint8_t>& bgra, const WORD mask_rows[4],
               bool with_colour = true) {
    WORD mask_bits[8] = {};  // monochrome rows are padded to 16 bits; a monochrome icon has 8 rows
    for (int row = 0; row < 4; ++row) {
        mask_bits[row] = mask_rows[row];
    }
    HBITMAP mask = CreateBitmap(4, with_colour ? 4 : 8, 1, 1, mask_bits);
    HBITMAP colour = with_colour ? colour_bitmap(4, 4, bgra) : nullptr;
    ICONINFO info{TRUE, 0, 0, mask, colour};
    HICON icon = CreateIconIndirect(&info);
    DeleteObject(mask);
    if (colour != nullptr) {
        DeleteObject(colour);
    }
    return icon;
}

TEST(WindowIcon, TheExecutablesIconLoadsAtTheLargeIconSizeAsRgba) {
    const auto icon = load_default_window_icon();
    ASSERT_TRUE(icon.has_value());
    const int metric = GetSystemMetrics(SM_CXICON);
    const std::uint32_t size = metric > 0 ? static_cast<std::uint32_t>(metric) : 32u;
    EXPECT_EQ(icon->width, size);
    EXPECT_EQ(icon->height, size);
    ASSERT_EQ(icon->rgba.size(), std::size_t{size} * size * 4);
    auto pixel = [&](std::uint32_t x, std::uint32_t y) {
        return &icon->rgba[(std::size_t{y} * size + x) * 4];
    };
    EXPECT_EQ(pixel(0, 0)[3], 0);  // outside the rounded frame
    const std::uint8_t* shield =
        pixel(size * 3 / 10, size / 2);  // between the shield's edge and its globe
    EXPECT_EQ(shield[3], 255);
    EXPECT_GT(shield[1], shield[0]);  // emerald: green above red and blue, in RGBA order
    EXPECT_GT(shield[1], shield[2]);
}

TEST(WindowIcon, AColourImageWithoutAlphaTakesItsTransparencyFromTheMask) {
    std::vector<std::uint8_t> bgra;
    for (int p = 0; p < 16; ++p) {
        bgra.insert(bgra.end(), {10, 20, 30, 0});  // blue 10, green 20, red 30, no alpha anywhere
    }
    const WORD mask_rows[4] = {0xFFFF, 0x0000, 0x0000, 0x0000};  // first row transparent
    HICON icon = icon_4x4(bgra, mask_rows);
    ASSERT_NE(icon, nullptr);
    const auto pixels = icon_pixels(icon, 4, 4);
    DestroyIcon(icon);
    ASSERT_TRUE(pixels) << pixels.error();
    for (int p = 0; p < 16; ++p) {
        const std::uint8_t* rgba = &pixels->rgba[p * 4];
        EXPECT_EQ(rgba[0], 30) << p;
        EXPECT_EQ(rgba[1], 20) << p;
        EXPECT_EQ(rgba[2], 10) << p;
        EXPECT_EQ(rgba[3], p < 4 ? 0 : 255) << p;
    }
}

TEST(WindowIcon, AnyAlphaInTheColourImageLeavesTheMaskUnread) {
    std::vector<std::uint8_t> bgra(16 * 4, 0);
    bgra[5 * 4 + 3] = 128;  // one half-transparent pixel
    const WORD mask_rows[4] = {0x0000, 0x0000, 0x0000, 0x0000};
    HICON icon = icon_4x4(bgra, mask_rows);
    ASSERT_NE(icon, nullptr);
    const auto pixels = icon_pixels(icon, 4, 4);
    DestroyIcon(icon);
    ASSERT_TRUE(pixels) << pixels.error();
    for (int p = 0; p < 16; ++p) {
        EXPECT_EQ(pixels->rgba[p * 4 + 3], p == 5 ? 128 : 0) << p;
    }
}

TEST(WindowIcon, AMonochromeIconIsRefused) {
    const WORD mask_rows[4] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    HICON icon = icon_4x4({}, mask_rows, false);
    ASSERT_NE(icon, nullptr);
    const auto pixels = icon_pixels(icon, 4, 4);
    DestroyIcon(icon);
    ASSERT_FALSE(pixels);
    EXPECT_EQ(pixels.error(), "monochrome icons are not supported");
}

}  // namespace
}  // namespace veldrix::config
