#include <gtest/gtest.h>

#include <windows.h>
// After windows.h, which it needs.
#include <wincred.h>

#include "common/platform.h"
#include "credential_store_contract.h"
#include "token/windows_credential_store.h"

namespace veldrix::token {
namespace {

INSTANTIATE_TEST_SUITE_P(Windows, CredentialStoreContract,
                         ::testing::Values(StoreMaker{
                             "credential_manager",
                             [](const std::string& target) {
                                 return std::make_unique<WindowsCredentialStore>(target);
                             }}),
                         [](const auto& info) { return info.param.name; });

class WindowsCredential : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(store_.remove().ok()); }
    void TearDown() override { (void)store_.remove(); }

    const std::wstring target_ = platform::to_wide(test_target_name());
    WindowsCredentialStore store_{test_target_name()};
};

TEST_F(WindowsCredential, IsAGenericCredentialOfTheUserVeldrixForTheLocalMachine) {
    ASSERT_TRUE(store_.set("token").ok());

    PCREDENTIALW credential = nullptr;
    ASSERT_TRUE(CredReadW(target_.c_str(), CRED_TYPE_GENERIC, 0, &credential));
    EXPECT_EQ(credential->Type, static_cast<DWORD>(CRED_TYPE_GENERIC));
    EXPECT_EQ(credential->Persist, static_cast<DWORD>(CRED_PERSIST_LOCAL_MACHINE));
    EXPECT_EQ(std::wstring(credential->UserName), L"Veldrix");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(credential->CredentialBlob),
                          credential->CredentialBlobSize),
              "token")
        << "UTF-8 bytes without a terminating zero";
    CredFree(credential);
}

TEST_F(WindowsCredential, AnotherStoreOfTheSameNameFindsTheToken) {
    ASSERT_TRUE(store_.set("shared").ok());
    WindowsCredentialStore other(test_target_name());
    EXPECT_EQ(other.get().value_or(std::nullopt), std::optional<std::string>("shared"));
}

// Whether it can be sent is the reader's question (is_sendable_token).
TEST_F(WindowsCredential, ABlobThatIsNotUtf8IsGivenBackByteForByteAndStaysStored) {
    BYTE bytes[] = {'a', 0xFF, 0xFE, 'b'};
    std::wstring user = L"Veldrix";
    CREDENTIALW planted{};
    planted.Type = CRED_TYPE_GENERIC;
    planted.TargetName = const_cast<wchar_t*>(target_.c_str());
    planted.CredentialBlobSize = sizeof bytes;
    planted.CredentialBlob = bytes;
    planted.Persist = CRED_PERSIST_LOCAL_MACHINE;
    planted.UserName = user.data();
    ASSERT_TRUE(CredWriteW(&planted, 0));

    auto token = store_.get();
    ASSERT_TRUE(token.ok()) << token.error().display_text();
    EXPECT_EQ(*token, std::optional<std::string>("a\xFF\xFE"
                                                 "b"));

    PCREDENTIALW credential = nullptr;
    ASSERT_TRUE(CredReadW(target_.c_str(), CRED_TYPE_GENERIC, 0, &credential));
    EXPECT_EQ(credential->CredentialBlobSize, sizeof bytes);
    CredFree(credential);
}

// Refusals of the Credential Manager that Wine does not produce, from stand-ins that fail the way
// the system does: FALSE, with the code left for GetLastError.
DWORD refusal = 0;

BOOL WINAPI refuse_read(LPCWSTR, DWORD, DWORD, PCREDENTIALW*) {
    SetLastError(refusal);
    return FALSE;
}
BOOL WINAPI refuse_write(PCREDENTIALW, DWORD) {
    SetLastError(refusal);
    return FALSE;
}
BOOL WINAPI refuse_delete(LPCWSTR, DWORD, DWORD) {
    SetLastError(refusal);
    return FALSE;
}
VOID WINAPI free_nothing(PVOID) {}

const CredentialApi kRefusingApi{&refuse_read, &refuse_write, &refuse_delete, &free_nothing};

template <class Outcome>
std::optional<StoreError> error_of(const Outcome& outcome) {
    if (outcome.ok()) {
        return std::nullopt;
    }
    return outcome.error();
}

TEST(WindowsCredentialRefusal, GivesTheCodeSaveThatNotFoundIsNoTokenOnReadAndDelete) {
    struct Case {
        DWORD code;
        // Nothing: success (get: no token).
        std::optional<StoreError> get;
        std::optional<StoreError> set;
        std::optional<StoreError> remove;
    };
    const Case cases[] = {
        {ERROR_NOT_FOUND, std::nullopt, StoreError::Win32{ERROR_NOT_FOUND}, std::nullopt},
        {ERROR_ACCESS_DENIED, StoreError::Win32{ERROR_ACCESS_DENIED},
         StoreError::Win32{ERROR_ACCESS_DENIED}, StoreError::Win32{ERROR_ACCESS_DENIED}},
        {ERROR_NO_SUCH_LOGON_SESSION, StoreError::Win32{ERROR_NO_SUCH_LOGON_SESSION},
         StoreError::Win32{ERROR_NO_SUCH_LOGON_SESSION},
         StoreError::Win32{ERROR_NO_SUCH_LOGON_SESSION}},
        {ERROR_INVALID_PARAMETER, StoreError::Win32{ERROR_INVALID_PARAMETER},
         StoreError::Win32{ERROR_INVALID_PARAMETER}, StoreError::Win32{ERROR_INVALID_PARAMETER}},
    };
    WindowsCredentialStore store(test_target_name(), kRefusingApi);
    for (const auto& c : cases) {
        refusal = c.code;
        const auto token = store.get();
        EXPECT_EQ(error_of(token), c.get) << c.code;
        if (token.ok()) {
            EXPECT_EQ(*token, std::nullopt) << c.code;
        }
        EXPECT_EQ(error_of(store.set("token")), c.set) << c.code;
        EXPECT_EQ(error_of(store.remove()), c.remove) << c.code;
    }
    refusal = ERROR_ACCESS_DENIED;
    EXPECT_EQ(store.get().error().display_text(), "خطای ذخیره\u200Cسازی اعتبارنامه (کد 5)");
}

}  // namespace
}  // namespace veldrix::token
