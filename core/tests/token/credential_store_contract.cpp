#include "credential_store_contract.h"

#include <optional>
#include <vector>

namespace veldrix::token {

std::string test_target_name() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string("Veldrix/Test/") + info->test_suite_name() + "/" + info->name();
}

void CredentialStoreContract::SetUp() {
    store_ = GetParam().make(test_target_name());
    ASSERT_TRUE(store_->remove().ok());
}

void CredentialStoreContract::TearDown() {
    if (store_) {
        (void)store_->remove();
    }
}

namespace {

using Token = std::optional<std::string>;

TEST_P(CredentialStoreContract, MissingTokenIsNoneNotAnError) {
    auto token = store().get();
    ASSERT_TRUE(token.ok()) << token.error().display_text();
    EXPECT_EQ(*token, Token());
}

TEST_P(CredentialStoreContract, RemovingAMissingTokenSucceeds) {
    EXPECT_TRUE(store().remove().ok());
    EXPECT_TRUE(store().remove().ok());
}

TEST_P(CredentialStoreContract, KeepsTheTokenByteForByte) {
    const std::vector<std::string> tokens = {
        "9f2c1a7e4b6d8f0a3c5e7b9d1f3a5c7e9b1d3f5a",
        "  spaced token\twith white space\n",
        "توکن-فارسی-\u200C-🔑",
        std::string(1000, 'x'),
        "",  // an empty blob, read back as an empty token, not as none
    };
    for (const std::string& token : tokens) {
        ASSERT_TRUE(store().set(token).ok()) << token;
        auto stored = store().get();
        ASSERT_TRUE(stored.ok()) << stored.error().display_text();
        EXPECT_EQ(*stored, Token(token));
    }
}

TEST_P(CredentialStoreContract, SetReplacesAndRemoveDeletes) {
    ASSERT_TRUE(store().set("first").ok());
    ASSERT_TRUE(store().set("second").ok());
    EXPECT_EQ(store().get().value_or(Token()), Token("second"));

    ASSERT_TRUE(store().remove().ok());
    auto after = store().get();
    ASSERT_TRUE(after.ok());
    EXPECT_EQ(*after, Token());
}

}  // namespace
}  // namespace veldrix::token
