// The committed icon files: what the bundle, the Windows icon group and the page's logo rely on.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string icon_file(const std::string& name) {
    std::ifstream in(std::filesystem::path(VELDRIX_ICONS_DIR) / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::uint32_t little_endian(const std::string& bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value = value << 8 | static_cast<unsigned char>(bytes.at(at + i));
    }
    return value;
}

std::uint32_t big_endian32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        value = value << 8 | static_cast<unsigned char>(bytes.at(at + i));
    }
    return value;
}

// A PNG image with 8-bit RGBA channels of size by size pixels.
void expect_rgba_png(const std::string& png, std::uint32_t size, const std::string& what) {
    ASSERT_GE(png.size(), 33u) << what;
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << what;
    EXPECT_EQ(png.substr(12, 4), "IHDR") << what;
    EXPECT_EQ(big_endian32(png, 16), size) << what;
    EXPECT_EQ(big_endian32(png, 20), size) << what;
    EXPECT_EQ(png[24], 8) << what;  // bits per channel
    EXPECT_EQ(png[25], 6) << what;  // RGBA
}

TEST(Icons, BundleImagesAreRgbaPngsOfTheirSize) {
    expect_rgba_png(icon_file("32x32.png"), 32, "32x32.png");
    expect_rgba_png(icon_file("128x128.png"), 128, "128x128.png");
    expect_rgba_png(icon_file("veldrix.png"), 256, "veldrix.png");
}

TEST(Icons, TheIcoHoldsSixPngImagesFrom16To256) {
    const std::string ico = icon_file("icon.ico");
    ASSERT_GE(ico.size(), 6u);
    EXPECT_EQ(little_endian(ico, 0, 2), 0u);
    EXPECT_EQ(little_endian(ico, 2, 2), 1u);  // an icon, not a cursor
    ASSERT_EQ(little_endian(ico, 4, 2), 6u);
    const std::uint32_t sizes[] = {16, 24, 32, 48, 64, 256};
    for (int i = 0; i < 6; ++i) {
        const std::size_t entry = 6 + 16 * i;
        const std::uint32_t side = little_endian(ico, entry, 1);
        EXPECT_EQ(side == 0 ? 256 : side, sizes[i]);
        EXPECT_EQ(little_endian(ico, entry + 6, 2), 32u);  // bits per pixel
        const std::string image =
            ico.substr(little_endian(ico, entry + 12, 4), little_endian(ico, entry + 8, 4));
        expect_rgba_png(image, sizes[i], "image " + std::to_string(i + 1));
        if (sizes[i] == 256) {
            EXPECT_EQ(image, icon_file("veldrix.png")) << "the 256-pixel image is the page's logo";
        }
        if (sizes[i] == 32) {
            EXPECT_EQ(image, icon_file("32x32.png"));
        }
    }
}

}  // namespace
