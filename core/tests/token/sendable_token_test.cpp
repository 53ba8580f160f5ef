#include <gtest/gtest.h>

#include <string>

#include "token/credential_store.h"

namespace veldrix::token {
namespace {

TEST(SendableToken, IsBoundedValidUtf8WithoutAControlCharacterOtherThanTheTab) {
    const struct {
        std::string token;
        bool sendable;
    } cases[] = {
        {"9f2c1a7e4b6d8f0a3c5e7b9d1f3a5c7e9b1d3f5a", true},
        {"", true},
        {"  spaced\ttoken ", true},
        {"توکن-~!", true},
        {"a\xFF\xFE"
         "b",
         false},
        {"\xD8", false},
        {"token\r\nX-Injected: 1", false},
        {"token\n", false},
        {std::string("to\0ken", 6), false},
        {"\x01token", false},
        {"token\x1F", false},
        {"token\x7F", false},
        {std::string(kMaxTokenBytes, 'a'), true},
        {std::string(kMaxTokenBytes + 1, 'a'), false},
        {std::string(16 * 1024, 'a'), false},
        {std::string(1024 * 1024, 'a'), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_sendable_token(c.token), c.sendable)
            << ::testing::PrintToString(c.token.substr(0, 64)) << " (" << c.token.size()
            << " bytes)";
    }
}

}  // namespace
}  // namespace veldrix::token
