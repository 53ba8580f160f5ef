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
}

}  // namespace
}  // namespace veldrix::updater
