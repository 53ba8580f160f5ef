// The program's own page as the build embedded it, against the page's build output.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>

#include "config/asset_response.h"
#include "config/embedded_page.h"

namespace veldrix::config {
namespace {

std::string read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(EmbeddedPage, HoldsExactlyThePagesBuiltFiles) {
    const AssetTable table = embedded_page_assets();
    std::set<std::string> built;
    const std::filesystem::path dist(VELDRIX_PAGE_DIST);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dist)) {
        if (entry.is_regular_file()) {
            const std::string key = "/" + entry.path().lexically_relative(dist).generic_string();
            built.insert(key);
            EXPECT_EQ(table.get(key), read(entry.path())) << key;
        }
    }
    std::set<std::string> embedded;
    for (const AssetEntry& entry : table.entries()) {
        embedded.insert(std::string(entry.key));
    }
    EXPECT_EQ(embedded, built);
    EXPECT_EQ(table.hashes_for("/index.html").size(),
              static_cast<std::size_t>(
                  std::count_if(built.begin(), built.end(), [](const std::string& key) {
                      return key.size() > 3 && key.substr(key.size() - 3) == ".js";
                  })));
}

TEST(EmbeddedPage, TheMarkupsScriptAndStyleSheetAreServedWithTheirTypes) {
    const AssetTable table = embedded_page_assets();
    const AssetResponse page = answer_asset_request(table, "/");
    ASSERT_EQ(page.status, 200);
    EXPECT_EQ(page.content_type, "text/html");

    const std::regex reference(R"re((src|href)="(/assets/[^"]+)")re");
    std::size_t scripts = 0, styles = 0;
    for (std::sregex_iterator it(page.body.begin(), page.body.end(), reference), end; it != end;
         ++it) {
        const std::string path = (*it)[2];
        const AssetResponse asset = answer_asset_request(table, path);
        EXPECT_EQ(asset.status, 200) << path;
        EXPECT_TRUE(asset.log.empty())
            << path << " is not stored under the key the markup asks for";
        if (path.size() > 3 && path.substr(path.size() - 3) == ".js") {
            EXPECT_EQ(asset.content_type, "text/javascript");
            ++scripts;
        } else if (path.size() > 4 && path.substr(path.size() - 4) == ".css") {
            EXPECT_EQ(asset.content_type, "text/css");
            ++styles;
        }
    }
    EXPECT_EQ(scripts, 1u);
    EXPECT_EQ(styles, 1u);
}

// The page's one image is its logo, the same file as the 256-pixel image of the application icon.
TEST(EmbeddedPage, EveryPngImageOfThePageIsTheApplicationIcon) {
    const AssetTable table = embedded_page_assets();
    const std::string icon = read(std::filesystem::path(VELDRIX_ICONS_DIR) / "veldrix.png");
    ASSERT_FALSE(icon.empty());
    std::size_t images = 0;
    for (const AssetEntry& entry : table.entries()) {
        const std::string key(entry.key);
        if (key.size() > 4 && key.substr(key.size() - 4) == ".png") {
            ++images;
            EXPECT_EQ(table.get(key), icon) << key;
            EXPECT_EQ(answer_asset_request(table, key).content_type, "image/png");
        }
    }
    EXPECT_GE(images, 1u) << "the main screen's logo is missing from the embedded page";
}

}  // namespace
}  // namespace veldrix::config
