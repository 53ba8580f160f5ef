/*
 * Checks base64 and base64url_unpadded on the same inputs. The standard form pads to a multiple of
 * four with '=', while the URL form drops the padding and uses '-' and '_' in place of '+' and
 * '/'.
 */
#include "common/base64.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>

namespace veldrix {
namespace {

std::span<const std::uint8_t> bytes_of(const std::string& text) {
    // The span points into the string's own buffer, so the string must outlive it.
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// RFC 4648, section 10, and the two characters where the alphabets differ.
TEST(Base64, BothAlphabetsOnTheStandardVectors) {
    struct Case {
        std::string bytes;
        std::string standard;
        std::string url_unpadded;
    };
    const Case cases[] = {
        {"", "", ""},
        {"f", "Zg==", "Zg"},
        {"fo", "Zm8=", "Zm8"},
        {"foo", "Zm9v", "Zm9v"},
        {"foob", "Zm9vYg==", "Zm9vYg"},
        {"fooba", "Zm9vYmE=", "Zm9vYmE"},
        {"foobar", "Zm9vYmFy", "Zm9vYmFy"},
        {"\xFB\xFF", "+/8=", "-_8"},
        {"\xFF\xFF\xFF", "////", "____"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(base64(bytes_of(c.bytes)), c.standard) << c.bytes;
        EXPECT_EQ(base64url_unpadded(bytes_of(c.bytes)), c.url_unpadded) << c.bytes;
    }
}

}  // namespace
}  // namespace veldrix
