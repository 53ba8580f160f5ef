#include <gtest/gtest.h>

#include "shell/app_scheme.h"

namespace veldrix::shell {
namespace {

TEST(AppScheme, PageAddressesLieOnTheApplicationsOrigin) {
    EXPECT_EQ(app_url("index.html").toString(), "veldrix-app://localhost/index.html");
    EXPECT_TRUE(is_app_origin(app_url("index.html")));
}

TEST(AppScheme, OnlyTheApplicationsOwnOriginCounts) {
    const struct {
        const char* url;
        bool own;
    } cases[] = {
        {"veldrix-app://localhost/", true},
        {"veldrix-app://localhost/assets/index.js?x=1#y", true},
        {"veldrix-app://localhost:8080/", false},
        {"veldrix-app://user@localhost/", false},
        {"veldrix-app://other/", false},
        {"https://localhost/", false},
        {"veldrix://localhost/", false},
        {"about:blank", false},
        {"data:text/html,hi", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_app_origin(QUrl(c.url)), c.own) << c.url;
    }
}

}  // namespace
}  // namespace veldrix::shell
