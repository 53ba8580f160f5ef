#pragma once
// The token as a generic credential of the Windows Credential Manager, user name "Veldrix", UTF-8
// bytes, persisted for the local machine.

#include <windows.h>
// After windows.h, which it needs.
#include <wincred.h>

#include <string>

#include "token/credential_store.h"

namespace veldrix::token {

// The Credential Manager functions that the store calls, in a table so that the refusals Wine
// does not produce can be driven by stand-ins. A call that fails returns FALSE and leaves its code
// for GetLastError.
struct CredentialApi {
    BOOL(WINAPI* read)(LPCWSTR target_name, DWORD type, DWORD flags, PCREDENTIALW* credential);
    BOOL(WINAPI* write)(PCREDENTIALW credential, DWORD flags);
    BOOL(WINAPI* remove)(LPCWSTR target_name, DWORD type, DWORD flags);
    VOID(WINAPI* free)(PVOID buffer);  // releases what read gave
};

// CredReadW, CredWriteW, CredDeleteW and CredFree.
const CredentialApi& system_credential_api();

class WindowsCredentialStore final : public CredentialStore {
public:
    // Tests pass their own name so that they never meet each other's or the user's credential.
    explicit WindowsCredentialStore(std::string_view target_name = kTokenCredentialName,
                                    const CredentialApi& api = system_credential_api());

    Result<std::optional<std::string>, StoreError> get() override;
    Status<StoreError> set(std::string_view token) override;
    Status<StoreError> remove() override;

private:
    std::wstring target_name_;
    CredentialApi api_;
};

}  // namespace veldrix::token
