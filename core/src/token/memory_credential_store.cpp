/*
 * Keeps the token in memory behind one mutex. Each operation first returns any failure set with
 * fail_with, leaving the token unchanged.
 */
#include "token/memory_credential_store.h"

namespace veldrix::token {

Result<std::optional<std::string>, StoreError> MemoryCredentialStore::get() {
    std::lock_guard lock(mutex_);
    if (failure_) {
        return fail(*failure_);
    }
    return token_;
}

Status<StoreError> MemoryCredentialStore::set(std::string_view token) {
    std::lock_guard lock(mutex_);
    if (failure_) {
        return fail(*failure_);
    }
    // Copies the viewed bytes, since the caller's buffer need not outlive the call.
    token_ = std::string(token);
    return {};
}

Status<StoreError> MemoryCredentialStore::remove() {
    std::lock_guard lock(mutex_);
    if (failure_) {
        return fail(*failure_);
    }
    token_.reset();
    return {};
}

void MemoryCredentialStore::fail_with(std::optional<StoreError> error) {
    std::lock_guard lock(mutex_);
    failure_ = std::move(error);
}

std::optional<std::string> MemoryCredentialStore::token() const {
    std::lock_guard lock(mutex_);
    return token_;
}

}  // namespace veldrix::token
