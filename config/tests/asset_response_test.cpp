#include "config/asset_response.h"

#include <gtest/gtest.h>

#include "fixture_page.h"

namespace veldrix::config {
namespace {

TEST(AssetResponse, PathsResolveToTheirAssetsWithTheirContentTypes) {
    struct Case {
        std::string request;
        std::string file;  // in page-fixture/
        std::string content_type;
        std::size_t fallbacks;
    };
    const Case cases[] = {
        {"/", "index.html", "text/html", 0},
        {"", "index.html", "text/html", 0},
        {"/index.html", "index.html", "text/html", 0},
        {"/assets/app-Ab12Cd34.js", "assets/app-Ab12Cd34.js", "text/javascript", 0},
        {"/assets/app-Ab12Cd34.js/", "assets/app-Ab12Cd34.js", "text/javascript", 0},
        {"/assets/style-Ef56Gh78.css", "assets/style-Ef56Gh78.css", "text/css", 0},
        {"/assets/logo-Ij90Kl12.png", "assets/logo-Ij90Kl12.png", "image/png", 0},
        {"/assets/font-Mn34Op56.woff2", "assets/font-Mn34Op56.woff2", "font/woff2", 0},
        // separators: escaped, doubled, backslashes
        {"/assets%2Fapp-Ab12Cd34.js", "assets/app-Ab12Cd34.js", "text/javascript", 0},
        {"//assets//app-Ab12Cd34.js", "assets/app-Ab12Cd34.js", "text/javascript", 0},
        {"/assets\\app-Ab12Cd34.js", "assets/app-Ab12Cd34.js", "text/javascript", 0},
        {"/%61ssets/app-Ab12Cd34.js", "assets/app-Ab12Cd34.js", "text/javascript", 0},
        // the fallbacks: "<path>.html", "<path>/index.html", then "index.html"
        {"/about", "about.html", "text/html", 1},
        {"/nested", "nested/index.html", "text/html", 2},
        {"/nested/", "nested/index.html", "text/html", 2},
        {"/settings", "index.html", "text/html", 3},
        {"/INDEX.HTML", "index.html", "text/html", 3},
        {"/100%", "index.html", "text/html", 3},
        {"/%zz%4", "index.html", "text/html", 3},
        // a missing script gets the page, typed by the path it asked for
        {"/assets/missing.js", "index.html", "text/javascript", 3},
    };
    const AssetTable table = fixture_page_assets();
    for (const Case& c : cases) {
        const AssetResponse response = answer_asset_request(table, c.request);
        EXPECT_EQ(response.status, 200) << c.request;
        EXPECT_EQ(response.body, fixture_file(c.file)) << c.request;
        EXPECT_EQ(response.content_type, c.content_type) << c.request;
        EXPECT_EQ(response.log.size(), c.fallbacks) << c.request;
        for (const AssetLogLine& line : response.log) {
            EXPECT_EQ(line.level, AssetLogLevel::Debug);
        }
    }
}

TEST(AssetResponse, EachFallbackLogsTheMissingAssetAndTheNextCandidate) {
    const AssetResponse response = answer_asset_request(fixture_page_assets(), "/settings");
    ASSERT_EQ(response.log.size(), 3u);
    EXPECT_EQ(response.log[0].text, "asset /settings not found; trying /settings.html");
    EXPECT_EQ(response.log[1].text, "asset /settings.html not found; trying /settings/index.html");
    EXPECT_EQ(response.log[2].text, "asset /settings/index.html not found; trying /index.html");
}

TEST(AssetResponse, PagesAreServedAsUtf8WithBadBytesReplaced) {
    const AssetResponse response = answer_asset_request(fixture_page_assets(), "/broken.html");
    EXPECT_EQ(response.body, "<p>bad \xEF\xBF\xBD byte</p>\n");
    EXPECT_EQ(response.content_type, "text/html");
}

TEST(AssetResponse, NoCandidateAnswersAssetNotFound) {
    struct Case {
        std::string request;
        std::string text;
    };
    const Case cases[] = {
        {"/", "asset not found: index.html"},
        {"/settings/", "asset not found: settings"},
        {"/a%20b", "asset not found: a b"},
        {"/%FF", "asset not found: \xEF\xBF\xBD"},
    };
    const AssetTable empty{};
    for (const Case& c : cases) {
        const AssetResponse response = answer_asset_request(empty, c.request);
        EXPECT_EQ(response.status, 500) << c.request;
        EXPECT_EQ(response.body, c.text) << c.request;
        ASSERT_FALSE(response.log.empty());
        EXPECT_EQ(response.log.back().level, AssetLogLevel::Error);
        EXPECT_EQ(response.log.back().text, c.text);
    }
}

}  // namespace
}  // namespace veldrix::config
