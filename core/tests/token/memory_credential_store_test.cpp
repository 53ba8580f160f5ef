#include <gtest/gtest.h>

#include "credential_store_contract.h"
#include "token/memory_credential_store.h"

namespace veldrix::token {
namespace {

INSTANTIATE_TEST_SUITE_P(
    Memory, CredentialStoreContract,
    ::testing::Values(StoreMaker{
        "memory", [](const std::string&) { return std::make_unique<MemoryCredentialStore>(); }}),
    [](const auto& info) { return info.param.name; });

TEST(MemoryCredentialStore, FailsEveryOperationWhileToldTo) {
    MemoryCredentialStore store("kept");
    const StoreError refused = StoreError::Win32{5};
    store.fail_with(refused);

    auto token = store.get();
    ASSERT_FALSE(token.ok());
    EXPECT_EQ(token.error(), refused);
    EXPECT_FALSE(store.set("other").ok());
    EXPECT_FALSE(store.remove().ok());
    EXPECT_EQ(store.token(), std::optional<std::string>("kept"));

    store.fail_with(std::nullopt);
    EXPECT_EQ(store.get().value_or(std::nullopt), std::optional<std::string>("kept"));
}

}  // namespace
}  // namespace veldrix::token
