#include "asset_files.h"

#include <brotli/decode.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace veldrix::asset_embedder {
namespace {

std::string brotli_decompress(const std::string& stored, std::size_t plain_size) {
    std::string plain(plain_size, '\0');
    std::size_t size = plain.size();
    EXPECT_EQ(
        BrotliDecoderDecompress(stored.size(), reinterpret_cast<const std::uint8_t*>(stored.data()),
                                &size, reinterpret_cast<std::uint8_t*>(plain.data())),
        BROTLI_DECODER_RESULT_SUCCESS);
    plain.resize(size);
    return plain;
}

class PageFolder : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("asset-embedder-" +
                   std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    void write(const std::string& relative, const std::string& bytes) {
        const auto path = folder_ / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }

    std::filesystem::path folder_;
};

TEST_F(PageFolder, EveryFileAtAnyDepthIsStoredUnderItsAbsolutePathInKeyOrder) {
    write("index.html", "<!doctype html>");
    write("assets/b.js", "console.log(2)");
    write("assets/a.js", "console.log(1)");
    write("assets/fonts/x.woff2", std::string("wOF2\0\0", 6));
    write("empty.txt", "");
    auto page = read_page_files(folder_);
    ASSERT_TRUE(page) << page.error();
    std::vector<std::string> keys;
    for (const StoredFile& file : page->files) {
        keys.push_back(file.key);
    }
    EXPECT_EQ(keys,
              (std::vector<std::string>{"/assets/a.js", "/assets/b.js", "/assets/fonts/x.woff2",
                                        "/empty.txt", "/index.html"}));
    EXPECT_EQ(brotli_decompress(page->files[2].stored, page->files[2].plain_size),
              std::string("wOF2\0\0", 6));
    EXPECT_EQ(brotli_decompress(page->files[3].stored, 0), "");
    EXPECT_EQ(page->script_hashes, (std::vector<std::string>{script_hash("console.log(1)"),
                                                             script_hash("console.log(2)")}));
}

TEST_F(PageFolder, AMissingFolderFails) {
    auto page = read_page_files(folder_ / "absent");
    ASSERT_FALSE(page);
    EXPECT_NE(page.error().find("absent"), std::string::npos);
}

TEST(ScriptHash, IsTheQuotedBase64OfTheSha256Digest) {
    // printf '' | openssl dgst -sha256 -binary | base64, and likewise for "abc" and "ab".
    EXPECT_EQ(script_hash(""), "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
    EXPECT_EQ(script_hash("abc"), "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='");
    EXPECT_EQ(script_hash("ab").size(), 53u);
}

}  // namespace
}  // namespace veldrix::asset_embedder
