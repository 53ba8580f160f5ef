#include "config/shell_operation_check.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace veldrix::config {
namespace {

using Json = nlohmann::ordered_json;

const ResolvedGrant& page_grant() {
    static const ResolvedGrant grant =
        resolve_grant(shell_permission_catalogue(), page_capability());
    return grant;
}

std::optional<std::string> refusal(std::string_view window, std::string_view name,
                                   const Json& args = Json::object(), bool local = true) {
    const auto checked = check_shell_operation(page_grant(), ShellCall{window, local, name, args});
    if (checked) {
        return std::nullopt;
    }
    return checked.error();
}

std::string acl(std::string_view name) {
    return "Command " + std::string(name) + " not allowed by ACL";
}

TEST(ShellOperationCheck, TheOperationsThePageCallsRunFromWindowMain) {
    for (const char* name :
         {"plugin:window|hide", "plugin:window|minimize", "plugin:window|show",
          "plugin:event|listen", "plugin:event|unlisten", "plugin:autostart|is_enabled",
          "plugin:autostart|enable", "plugin:autostart|disable",
          "plugin:clipboard-manager|read_text", "plugin:clipboard-manager|write_text",
          "plugin:app|name", "plugin:app|version", "plugin:app|identifier"}) {
        EXPECT_EQ(refusal("main", name), std::nullopt) << name;
    }
    EXPECT_EQ(refusal("main", "plugin:opener|open_url", {{"url", "https://example.com/contact"}}),
              std::nullopt);
}

TEST(ShellOperationCheck, EveryOtherOperationFailsWithTheAclText) {
    for (const char* name :
         {// outside the grant
          "plugin:window|close", "plugin:window|unminimize", "plugin:window|set_focus",
          "plugin:window|start_dragging", "plugin:clipboard-manager|read_image",
          "plugin:clipboard-manager|clear", "plugin:notification|notify", "plugin:log|log",
          "plugin:app|exit", "plugin:opener|open_path", "plugin:deep-link|register",
          "plugin:webview|print",
          // granted, but not provided by this shell
          "plugin:app|shell_version", "plugin:path|join", "plugin:menu|popup", "plugin:event|emit",
          "plugin:deep-link|get_current", "plugin:opener|reveal_item_in_dir",
          // unknown, or spelt differently
          "plugin:window|HIDE", "plugin:Window|hide", "plugin:window|hide ",
          "plugin:nothing|at_all", "window|hide", "session"}) {
        EXPECT_EQ(refusal("main", name), acl(name)) << name;
    }
}

TEST(ShellOperationCheck, OnlyWindowMainAndLocalPagesGetTheGrant) {
    for (const char* window : {"settings", "Main", "main ", "mainx", "", "*"}) {
        EXPECT_EQ(refusal(window, "plugin:window|hide"), acl("plugin:window|hide")) << window;
    }
    EXPECT_EQ(refusal("main", "plugin:window|hide", Json::object(), false),
              acl("plugin:window|hide"));
    EXPECT_EQ(refusal("main", "plugin:opener|open_url", {{"url", "https://example.com"}}, false),
              acl("plugin:opener|open_url"));
}

TEST(ShellOperationCheck, TheOpenerOpensOnlyUrlsOfItsFourPatterns) {
    struct Case {
        std::string url;
        bool allowed;
    };
    const Case cases[] = {
        {"https://example.com/", true},
        {"https://example.com/auth/register?next=/a/b#c", true},
        {"http://example.com", true},
        {"http://", true},
        {"mailto:support@example.com", true},
        {"tel:+982100000000", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.com", false},
        {"veldrix://auth?code=x", false},
        {"HTTPS://example.com", false},
        {" https://example.com", false},
        {"https:/example.com", false},
        {"", false},
    };
    for (const Case& c : cases) {
        const auto refused = refusal("main", "plugin:opener|open_url", {{"url", c.url}});
        if (c.allowed) {
            EXPECT_EQ(refused, std::nullopt) << c.url;
        } else {
            EXPECT_EQ(refused, "Not allowed to open url " + c.url) << c.url;
        }
    }
}

TEST(ShellOperationCheck, TheOpenerRefusesToNameAProgram) {
    EXPECT_EQ(refusal("main", "plugin:opener|open_url",
                      {{"url", "https://example.com"}, {"with", "firefox"}}),
              "Not allowed to open url https://example.com with firefox");
    EXPECT_EQ(refusal("main", "plugin:opener|open_url",
                      {{"url", "https://example.com"}, {"with", nullptr}}),
              std::nullopt);
    // A program named by a value that is no text is written as JSON, bad bytes replaced.
    EXPECT_EQ(refusal("main", "plugin:opener|open_url",
                      {{"url", "https://example.com"}, {"with", {{"name", "\xFF"}}}}),
              "Not allowed to open url https://example.com with {\"name\":\"\xEF\xBF\xBD\"}");
}

TEST(ShellOperationCheck, TheOpenerNeedsAUrlText) {
    for (const Json& args :
         {Json::object(), Json{{"url", 5}}, Json{{"url", nullptr}}, Json::array(), Json()}) {
        const auto refused = refusal("main", "plugin:opener|open_url", args);
        ASSERT_TRUE(refused.has_value()) << args.dump();
        EXPECT_NE(refused->find("url"), std::string::npos) << *refused;
    }
}

TEST(ShellOperationCheck, ADeniedEntryWinsOverAnAllowedOne) {
    Capability capability = page_capability();
    capability.permissions.push_back({"core:window", "deny-hide"});
    const ResolvedGrant grant = resolve_grant(shell_permission_catalogue(), capability);
    const Json args = Json::object();
    const auto checked =
        check_shell_operation(grant, ShellCall{"main", true, "plugin:window|hide", args});
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error(), acl("plugin:window|hide"));
}

TEST(ShellOperationCheck, ShellOperationsAreThePluginNames) {
    EXPECT_TRUE(is_shell_operation("plugin:window|hide"));
    EXPECT_FALSE(is_shell_operation("connect"));
    EXPECT_FALSE(is_shell_operation("plugin"));
}

TEST(Wildcard, StarMatchesAnyRunIncludingSlashes) {
    struct Case {
        const char* pattern;
        const char* text;
        bool matches;
    };
    const Case cases[] = {
        {"main", "main", true},
        {"main", "main2", false},
        {"main", "", false},
        {"https://*", "https://a/b/c", true},
        {"https://*", "https://", true},
        {"https://*", "http://a", false},
        {"*", "", true},
        {"a*b*c", "a--b--c", true},
        {"a*b*c", "a--c--b", false},
        {"*.js", "x/y.js", true},
        {"*.js", "x/y.jsx", false},
        {"**", "anything", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(matches_wildcard(c.pattern, c.text), c.matches) << c.pattern << " ~ " << c.text;
    }
}

}  // namespace
}  // namespace veldrix::config
