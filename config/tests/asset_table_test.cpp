#include "config/asset_table.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "fixture_page.h"

namespace veldrix::config {
namespace {

const std::vector<std::string> kFixtureFiles = {
    "/about.html",
    "/assets/app-Ab12Cd34.js",
    "/assets/font-Mn34Op56.woff2",
    "/assets/logo-Ij90Kl12.png",
    "/assets/style-Ef56Gh78.css",
    "/broken.html",
    "/index.html",
    "/nested/index.html",
};

TEST(AssetTable, EveryFileIsStoredCompressedUnderItsAbsolutePath) {
    const AssetTable table = fixture_page_assets();
    std::set<std::string> keys;
    for (const AssetEntry& entry : table.entries()) {
        keys.insert(std::string(entry.key));
        const std::string plain = fixture_file(std::string(entry.key.substr(1)));
        EXPECT_FALSE(entry.value.empty());
        EXPECT_EQ(table.get(entry.key), plain) << entry.key;
    }
    EXPECT_EQ(keys, std::set<std::string>(kFixtureFiles.begin(), kFixtureFiles.end()));
    EXPECT_EQ(table.entries().size(), kFixtureFiles.size());
}

TEST(AssetTable, KeysMatchExactlyAndCaseSensitively) {
    const AssetTable table = fixture_page_assets();
    for (const char* key :
         {"/INDEX.HTML", "/Index.html", "index.html", "/index.htm", "/index.html/", "//index.html",
          "", "/", "/assets", "/assets/app-ab12cd34.js"}) {
        EXPECT_EQ(table.get(key), std::nullopt) << key;
    }
    EXPECT_EQ(table.get(std::string_view("/index.html\0", 12)), std::nullopt);
}

// The fixture's table with the stored bytes of one entry replaced.
struct AlteredTable {
    std::vector<AssetEntry> entries;
    std::string bytes;
    AssetTable table;

    AlteredTable(std::string_view key, const std::function<std::string(std::string)>& alter) {
        const AssetTable original = fixture_page_assets();
        entries.assign(original.entries().begin(), original.entries().end());
        for (AssetEntry& entry : entries) {
            if (entry.key == key) {
                bytes = alter(std::string(entry.value.begin(), entry.value.end()));
                entry.value =
                    AssetBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
            }
        }
        table = original;
        table.assets.entries = entries;
    }
};

TEST(AssetTable, ABrokenStreamGivesNothing) {
    const std::vector<std::pair<const char*, std::function<std::string(std::string)>>> alterations =
        {
            {"cut short by one byte", [](std::string s) { return s.substr(0, s.size() - 1); }},
            {"cut to nothing", [](std::string) { return std::string(); }},
            {"followed by more bytes", [](std::string s) { return s + "x"; }},
            {"garbage", [](std::string s) { return std::string(s.size(), '\xff'); }},
        };
    for (const auto& [what, alter] : alterations) {
        AlteredTable altered("/assets/app-Ab12Cd34.js", alter);
        EXPECT_EQ(altered.table.get("/assets/app-Ab12Cd34.js"), std::nullopt) << what;
        EXPECT_TRUE(altered.table.get("/index.html").has_value()) << what;
    }
}

TEST(AssetTable, EveryPageGetsTheScriptHash) {
    const AssetTable table = fixture_page_assets();
    for (const char* page : {"/index.html", "/about.html", "/no-such-page.html"}) {
        const std::vector<SourceHash> hashes = table.hashes_for(page);
        ASSERT_EQ(hashes.size(), 1u) << page;
        EXPECT_EQ(hashes[0].kind, SourceHashKind::Script);
        // openssl dgst -sha256 -binary page-fixture/assets/app-Ab12Cd34.js | base64
        EXPECT_EQ(hashes[0].text, "'sha256-eElWkC49bIvobCd3OUhbLGA7Ua23bJ4YbELoUM4D9IU='");
        EXPECT_EQ(hashes[0].text.size(), 53u);
    }
}

TEST(AssetTable, AnEmptyTableHasNothing) {
    const AssetTable empty{};
    EXPECT_EQ(empty.get("/index.html"), std::nullopt);
    EXPECT_TRUE(empty.entries().empty());
    EXPECT_TRUE(empty.hashes_for("/index.html").empty());
}

}  // namespace
}  // namespace veldrix::config
