#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/sha256.h"
#include "scratch_folder.h"
#include "updater/installer_digest.h"

namespace veldrix::updater {
namespace {

std::string upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

class InstallerDigest : public elevation::testing::ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        installer_ = at("Veldrix-1.0.15.exe");
        write_bytes(installer_, "installer");
        digest_ = sha256_hex("installer");
    }
    std::filesystem::path installer_;
    std::string digest_;
};

TEST_F(InstallerDigest, MatchesTheFilesDigestInEitherCaseWithBlanksAround) {
    const std::vector<std::string> cases{
        digest_,
        upper(digest_),
        " " + digest_ + "\n",
        "\t" + upper(digest_) + "\r\n",
    };
    for (const auto& expected : cases) {
        auto checked = verify_installer_sha256(installer_, expected);
        ASSERT_TRUE(checked.ok()) << expected;
        EXPECT_EQ(checked->path(), installer_);
        EXPECT_TRUE(std::filesystem::exists(installer_));
    }
}

TEST_F(InstallerDigest, AnythingElseDeletesTheFile) {
    std::string spaced;
    for (std::size_t i = 0; i < digest_.size(); i += 2) {
        spaced += (i > 0 ? " " : "") + digest_.substr(i, 2);
    }
    const std::vector<std::string> cases{
        "sha256:" + digest_, spaced, "", digest_.substr(1), digest_ + "0", std::string(64, '0'),
    };
    for (const auto& expected : cases) {
        write_bytes(installer_, "installer");
        auto checked = verify_installer_sha256(installer_, expected);
        ASSERT_FALSE(checked.ok()) << expected;
        EXPECT_EQ(checked.error(), UpdateError{UpdateError::ChecksumMismatch{}});
        EXPECT_FALSE(std::filesystem::exists(installer_)) << expected;
    }
}

TEST_F(InstallerDigest, AnEmptyFileHasTheDigestOfNoBytes) {
    write_bytes(installer_, "");
    EXPECT_TRUE(verify_installer_sha256(
                    installer_, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855")
                    .ok());
}

TEST_F(InstallerDigest, AnUnreadableFileIsAReadFailure) {
    const auto missing = at("Veldrix-9.9.9.exe");
    auto checked = verify_installer_sha256(missing, digest_);
    ASSERT_FALSE(checked.ok());
    EXPECT_TRUE(checked.error().is<UpdateError::ReadFailed>());
    EXPECT_FALSE(std::get<UpdateError::ReadFailed>(checked.error().kind).text.empty());

    // Opened but not readable: what stands at the path stays.
    const auto folder = at("Veldrix-1.0.16.exe");
    std::filesystem::create_directory(folder);
    checked = verify_installer_sha256(folder, digest_);
    ASSERT_FALSE(checked.ok());
    EXPECT_TRUE(checked.error().is<UpdateError::ReadFailed>());
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}

TEST_F(InstallerDigest, AFileOfManyPiecesHasTheDigestOfItsWholeContent) {
    std::string bytes(1024 * 1024 + 7, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(i * 31 + i / 4099);
    }
    write_bytes(installer_, bytes);
    EXPECT_TRUE(verify_installer_sha256(installer_, sha256_hex(bytes)).ok());
    std::string changed = bytes;
    changed.back() = static_cast<char>(changed.back() + 1);
    write_bytes(installer_, changed);
    EXPECT_FALSE(verify_installer_sha256(installer_, sha256_hex(bytes)).ok());
    EXPECT_FALSE(std::filesystem::exists(installer_));
}

}  // namespace
}  // namespace veldrix::updater
