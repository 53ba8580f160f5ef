/*
 * Tests building the sign-in address and reading the app's callback. auth_url keeps only the
 * scheme, host and port of a base URL and adds the /app-auth path with form-escaped state and
 * challenge. It returns nothing for a base that is not an absolute URL with a host. Callbacks go
 * through parse_url and then parse_auth_callback, which accept only the veldrix scheme with the
 * exact host auth and need non-blank code and state values.
 */
#include "auth/sign_in_url.h"

#include <gtest/gtest.h>

namespace veldrix::auth {
namespace {

constexpr std::string_view kState = "0123456789abcdef0123456789abcdef";
constexpr std::string_view kChallenge = "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM";

TEST(AuthUrlTest, PathAndQueryReplaceThoseOfTheBase) {
    const std::string query = "/app-auth?state=" + std::string(kState) +
                              "&challenge=" + std::string(kChallenge) + "&challenge_method=S256";
    struct Case {
        std::string base;
        std::optional<std::string> expected;
    };
    // The base's own path, query and fragment are dropped, as is a lone trailing slash, while a
    // port is kept. A base with no scheme, no authority, an empty host or a non-numeric port gives
    // nullopt.
    const Case cases[] = {
        {"https://site.example", "https://site.example" + query},
        {"https://site.example/", "https://site.example" + query},
        {"https://site.example/some/page?lang=fa&x=1#top", "https://site.example" + query},
        {"https://site.example:8443/a", "https://site.example:8443" + query},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080" + query},
        {"", std::nullopt},
        {"site.example", std::nullopt},
        {"/relative/path", std::nullopt},
        {"mailto:someone@site.example", std::nullopt},
        {"https://", std::nullopt},
        {"https://site.example:port/", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(auth_url(c.base, kState, kChallenge), c.expected) << c.base;
    }
}

TEST(AuthUrlTest, EscapesQueryValuesAsAForm) {
    // Form escaping turns a space into '+' and percent-escapes '&', '=', '+', '/' and even '~'. A
    // non-ASCII character is escaped byte by byte in its UTF-8 form.
    EXPECT_EQ(auth_url("https://site.example", "a b&c=d", "x+y/z~é"),
              "https://site.example/app-auth?state=a+b%26c%3Dd&challenge=x%2By%2Fz%7E%C3%A9"
              "&challenge_method=S256");
}

// Gives nullopt when either the URL or the callback fails to parse, so each case checks both steps
// together.
std::optional<AuthCallback> callback_of(std::string_view text) {
    const auto url = parse_url(text);
    return url ? parse_auth_callback(*url) : std::nullopt;
}

TEST(AuthCallbackTest, AcceptsOnlyTheAuthHostOfTheScheme) {
    struct Case {
        std::string url;
        std::optional<AuthCallback> expected;
    };
    const AuthCallback abc_xyz{"abc", "xyz"};
    // The scheme matches in any case, but the host must be exactly lowercase auth and not
    // percent-escaped; user info, port, path and fragment are ignored. Keys are case-sensitive,
    // unknown keys and empty pairs are skipped, and a repeated code keeps its last value. Values
    // are form-decoded: malformed escapes stay literal and invalid UTF-8 is replaced, but an empty
    // or all-white-space value refuses the callback. A '#' ends the query, so a state after it
    // counts as missing.
    const Case cases[] = {
        {"veldrix://auth?code=abc&state=xyz", abc_xyz},
        {"veldrix://auth/?code=abc&state=xyz", abc_xyz},
        {"veldrix://auth?state=xyz&code=abc", abc_xyz},
        {"VELDRIX://auth?code=abc&state=xyz", abc_xyz},
        {"veldrix://user:pw@auth:4000/some/path?code=abc&state=xyz#fragment", abc_xyz},
        {"veldrix://auth?&&code=abc&&state=xyz&", abc_xyz},
        {"veldrix://auth?code=abc&state=xyz&code_verifier=1&Code=no", abc_xyz},
        {"veldrix://auth?code=one&code=abc&state=xyz", abc_xyz},
        {"veldrix://auth?code=+x+&state=xyz", AuthCallback{" x ", "xyz"}},
        {"veldrix://auth?code=a%2Bb%3D%26&state=%D8%A7", AuthCallback{"a+b=&", "ا"}},
        {"veldrix://auth?code=%FF&state=xyz", AuthCallback{"\xEF\xBF\xBD", "xyz"}},
        {"veldrix://auth?code=100%&state=%zz", AuthCallback{"100%", "%zz"}},
        {"veldrix://auth?code&state=xyz", std::nullopt},
        {"veldrix://auth?code=&state=xyz", std::nullopt},
        {"veldrix://auth?code=%20&state=xyz", std::nullopt},
        {"veldrix://auth?code=+&state=xyz", std::nullopt},
        {"veldrix://auth?code=%E2%80%83%0A&state=xyz", std::nullopt},  // em space, line feed
        {"veldrix://auth?code=abc&state=", std::nullopt},
        {"veldrix://auth?code=abc", std::nullopt},
        {"veldrix://auth?code=abc#&state=xyz", std::nullopt},
        {"veldrix://auth?Code=abc&STATE=xyz", std::nullopt},
        {"veldrix://auth", std::nullopt},
        {"veldrix://AUTH?code=abc&state=xyz", std::nullopt},
        {"veldrix://Auth?code=abc&state=xyz", std::nullopt},
        {"veldrix://%61uth?code=abc&state=xyz", std::nullopt},
        {"veldrix://other?code=abc&state=xyz", std::nullopt},
        {"veldrix://auth.example?code=abc&state=xyz", std::nullopt},
        {"veldrix:auth?code=abc&state=xyz", std::nullopt},
        {"veldrix:/auth?code=abc&state=xyz", std::nullopt},
        {"veldrix:///auth?code=abc&state=xyz", std::nullopt},
        {"https://auth?code=abc&state=xyz", std::nullopt},
        {"veldrixx://auth?code=abc&state=xyz", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(callback_of(c.url), c.expected) << c.url;
    }
}

}  // namespace
}  // namespace veldrix::auth
