#pragma once
// A credential store in memory, for tests of the logic above the token store. It can be told to
// fail, as a refusing Credential Manager would.

#include <mutex>

#include "token/credential_store.h"

namespace veldrix::token {

class MemoryCredentialStore final : public CredentialStore {
public:
    MemoryCredentialStore() = default;
    explicit MemoryCredentialStore(std::string token) : token_(std::move(token)) {}

    Result<std::optional<std::string>, StoreError> get() override;
    Status<StoreError> set(std::string_view token) override;
    Status<StoreError> remove() override;

    // Every later operation fails with this error until it is cleared with nothing.
    void fail_with(std::optional<StoreError> error);
    // The stored token, read past any failure set with fail_with.
    std::optional<std::string> token() const;

private:
    mutable std::mutex mutex_;
    std::optional<std::string> token_;
    std::optional<StoreError> failure_;
};

}  // namespace veldrix::token
