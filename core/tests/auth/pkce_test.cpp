/*
 * Checks the PKCE helpers: pkce_challenge against a published S256 vector, and new_code_verifier
 * for fresh, well-formed verifiers whose challenges are unpadded base64url.
 */
#include "auth/pkce.h"

#include <gtest/gtest.h>

#include <string>

namespace veldrix::auth {
namespace {

// RFC 7636, appendix B.
TEST(PkceTest, ChallengeMatchesTheS256Example) {
    EXPECT_EQ(pkce_challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(PkceTest, VerifiersAreTwoFreshUuidsInHexadecimal) {
    const std::string first = new_code_verifier();
    const std::string second = new_code_verifier();
    EXPECT_NE(first, second);
    for (const auto& verifier : {first, second}) {
        // The 64 characters are two 32-digit UUIDs joined without dashes, so indexes 12 and 44 are
        // each UUID's version digit.
        ASSERT_EQ(verifier.size(), 64u);
        EXPECT_EQ(verifier.find_first_not_of("0123456789abcdef"), std::string::npos) << verifier;
        EXPECT_EQ(verifier[12], '4') << verifier;
        EXPECT_EQ(verifier[44], '4') << verifier;

        const std::string challenge = pkce_challenge(verifier);
        // A 32-byte SHA-256 digest needs 43 base64 characters without padding, since 32 × 4 / 3 is
        // 42.67 and rounds up.
        EXPECT_EQ(challenge.size(), 43u);
        EXPECT_EQ(challenge.find_first_of("+/="), std::string::npos) << challenge;
    }
}

}  // namespace
}  // namespace veldrix::auth
