#pragma once
// The token as a generic credential of the Windows Credential Manager, user name "Veldrix", UTF-8
// bytes, persisted for the local machine.

#include <string>

#include "token/credential_store.h"

namespace veldrix::token {

class WindowsCredentialStore final : public CredentialStore {
public:
    // Tests pass their own name so that they never meet each other's or the user's credential.
    explicit WindowsCredentialStore(std::string_view target_name = kTokenCredentialName);

    Result<std::optional<std::string>, StoreError> get() override;
    Status<StoreError> set(std::string_view token) override;
    Status<StoreError> remove() override;

private:
    std::wstring target_name_;
};

}  // namespace veldrix::token
