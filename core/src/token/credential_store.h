#pragma once
// The one secret the client keeps: the service's sign-in token. The logic reaches it only through
// this interface; it is never written to a plain file or a log.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "state/store_error.h"

namespace veldrix::token {

using state::StoreError;

// Shared by every copy of the application context and called from any thread; each call stands
// alone.
class CredentialStore {
public:
    virtual ~CredentialStore() = default;

    // The stored token's bytes, unchanged and unchecked (see is_sendable_token); nothing when none
    // is stored.
    virtual Result<std::optional<std::string>, StoreError> get() = 0;
    // Creates the credential or replaces the stored token.
    virtual Status<StoreError> set(std::string_view token) = 0;
    // Deletes the stored token; an absent token is no error.
    virtual Status<StoreError> remove() = 0;
};

// The Credential Manager on Windows, the Secret Service on Linux; both address the credential
// "Veldrix/AppToken".
std::shared_ptr<CredentialStore> make_platform_credential_store();

inline constexpr std::string_view kTokenCredentialName = "Veldrix/AppToken";

// Far above any token the service issues; a longer one is refused on every request.
inline constexpr std::size_t kMaxTokenBytes = 4096;

// Whether a request can carry the token in its Authorization header: at most kMaxTokenBytes of
// valid UTF-8 without a control character (a tab aside). A stored token that cannot be sent is no
// sign-in at all.
bool is_sendable_token(std::string_view token);

}  // namespace veldrix::token
