/*
 * Tests parse_url, which splits an absolute URL into a lowercased scheme, an optional authority
 * and host, a path and an optional query. It trims outer white space and drops tabs and line
 * breaks inside, but otherwise keeps the text as written.
 */
#include "auth/url.h"

#include <gtest/gtest.h>

namespace veldrix::auth {
namespace {

TEST(UrlTest, SplitsWithoutRewritingTheText) {
    // Host case and the percent escapes in path and query stay as written, because nothing is
    // decoded.
    const auto url = parse_url(" \tVelDrix://User@Auth.Example:80/P%41th?q=%41+b#frag\n");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme, "veldrix");
    EXPECT_EQ(url->authority, "User@Auth.Example:80");
    EXPECT_EQ(url->host, "Auth.Example");
    EXPECT_EQ(url->path, "/P%41th");
    EXPECT_EQ(url->query, "q=%41+b");
}

TEST(UrlTest, TabsAndLineBreaksInsideAreDropped) {
    const auto url = parse_url("veldrix://au\tth?co\r\nde=1");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->host, "auth");
    EXPECT_EQ(url->query, "code=1");
}

TEST(UrlTest, PartsThatMayBeMissing) {
    const auto opaque = parse_url("veldrix:auth?x");
    ASSERT_TRUE(opaque);
    // Without '//' there is no authority or host at all, while '///' gives an empty host; a bare
    // '?' gives an empty query rather than none.
    EXPECT_FALSE(opaque->authority);
    EXPECT_FALSE(opaque->host);
    EXPECT_EQ(opaque->path, "auth");
    EXPECT_EQ(opaque->query, "x");

    const auto empty_host = parse_url("veldrix:///auth");
    ASSERT_TRUE(empty_host);
    EXPECT_EQ(empty_host->host, "");
    EXPECT_EQ(empty_host->path, "/auth");
    EXPECT_FALSE(empty_host->query);

    const auto ipv6 = parse_url("veldrix://[::1]:8080?");
    ASSERT_TRUE(ipv6);
    EXPECT_EQ(ipv6->host, "[::1]");
    EXPECT_EQ(ipv6->query, "");
}

TEST(UrlTest, RefusesTextThatIsNoAbsoluteUrl) {
    for (const auto* text :
         {"", "auth?code=1", ":auth", "1veldrix://auth", "vel drix://auth", "veldrix://auth:65536",
          "veldrix://auth:8o", "veldrix://user@", "veldrix://:80", "veldrix://au th",
          "veldrix://a<b", "veldrix://[::1", "veldrix://[::1]x", "veldrix://[zz]", "https://"}) {
        EXPECT_FALSE(parse_url(text)) << text;
    }
}

}  // namespace
}  // namespace veldrix::auth
