#pragma once
// The token as one item of the Secret Service (the desktop keyring) in its default collection,
// found by its target name.

#include <string>

#include "token/credential_store.h"

namespace veldrix::token {

class SecretServiceCredentialStore final : public CredentialStore {
public:
    // Tests pass their own name so that they never meet each other's or the user's item.
    explicit SecretServiceCredentialStore(std::string_view target_name = kTokenCredentialName);

    Result<std::optional<std::string>, StoreError> get() override;
    Status<StoreError> set(std::string_view token) override;
    Status<StoreError> remove() override;

    // The item's attributes, for tests that plant an item of their own.
    static constexpr char kSchemaName[] = "org.veldrix.Credential";
    static constexpr char kTargetAttribute[] = "target";
    static constexpr char kUserAttribute[] = "user";
    static constexpr char kUserName[] = "Veldrix";

private:
    std::string target_name_;
};

}  // namespace veldrix::token
