#pragma once
// Proof Key for Code Exchange (RFC 7636) with the S256 method.

#include <string>
#include <string_view>

namespace veldrix::auth {

// Two random UUIDs in their 32-digit form, joined: 64 lower-case hexadecimal digits.
std::string new_code_verifier();

// The unpadded base64url form of the verifier's SHA-256 digest: 43 characters.
std::string pkce_challenge(std::string_view verifier);

}  // namespace veldrix::auth
