/*
 * Makes a PKCE verifier from two random UUIDs and derives its S256 challenge as the base64url form
 * of the verifier's SHA-256 digest.
 */
#include "auth/pkce.h"

#include "common/base64.h"
#include "common/sha256.h"
#include "common/uuid.h"

namespace veldrix::auth {

std::string new_code_verifier() {
    return uuid_v4_simple() + uuid_v4_simple();
}

std::string pkce_challenge(std::string_view verifier) {
    return base64url_unpadded(sha256(verifier));
}

}  // namespace veldrix::auth
