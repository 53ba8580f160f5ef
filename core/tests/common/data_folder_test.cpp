/*
 * Tests where the program's data folder lies and how it is created. A fixture saves the three
 * variables app_data_dir reads and makes a fresh scratch folder for each test, so each test can
 * set variables freely and point create_private_folder at paths it owns. TearDown restores the
 * variables and deletes the scratch folder. On POSIX the tests check permission bits, links and
 * owners; on Windows they check that an opened plain folder keeps its name.
 */
#include "common/data_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "common/plain_folder.h"
#include "common/platform.h"
#include "common/uuid.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#endif

namespace veldrix {
namespace {

namespace fs = std::filesystem;

// A nullopt deletes the variable (a null value on Windows, unsetenv elsewhere), so restoring a
// saved nullopt leaves the variable unset again.
void set_env(const std::string& name, const std::optional<std::string>& value) {
#ifdef _WIN32
    SetEnvironmentVariableW(platform::to_wide(name).c_str(),
                            value ? platform::to_wide(*value).c_str() : nullptr);
#else
    if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
    } else {
        ::unsetenv(name.c_str());
    }
#endif
}

// Changes variables for one test and puts them back afterwards.
class DataFolder : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"APPDATA", "XDG_DATA_HOME", "HOME"}) {
            saved_.emplace_back(name, platform::env_var(name));
        }
        // A UUID in the name keeps each test's scratch folder apart from every other.
        scratch_ =
            platform::temp_dir() / platform::path_from_utf8("veldrix-data-" + uuid_v4_simple());
        fs::create_directories(scratch_);
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            set_env(name, value);
        }
        // Cleanup takes an error code so a failed delete never throws out of TearDown.
        std::error_code ignored;
        fs::remove_all(scratch_, ignored);
    }

    fs::path scratch_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(DataFolder, IsVeldrixUnderAppData) {
    // APPDATA is honoured outside Windows too, even with a non-ASCII path, and Veldrix is appended
    // to it.
    set_env("APPDATA", platform::path_to_utf8(scratch_ / platform::path_from_utf8("رومینگ")));
    EXPECT_EQ(app_data_dir(), scratch_ / platform::path_from_utf8("رومینگ") / "Veldrix");
}

#ifdef _WIN32
TEST_F(DataFolder, WithoutAppDataIsVeldrixInTheTemporaryFolder) {
    set_env("APPDATA", std::nullopt);
    EXPECT_EQ(app_data_dir(), platform::temp_dir() / "Veldrix");
}
#else
TEST_F(DataFolder, WithoutAppDataIsTheUsersOwnDataFolderNeverTheSharedTemporaryOne) {
    set_env("APPDATA", std::nullopt);
    // An absolute XDG_DATA_HOME wins. A relative one, or none, falls back to HOME/.local/share,
    // and an APPDATA that is not valid UTF-8 is skipped.
    set_env("HOME", "/home/ali");
    set_env("XDG_DATA_HOME", "/home/ali/data");
    EXPECT_EQ(app_data_dir(), fs::path("/home/ali/data/Veldrix"));
    set_env("XDG_DATA_HOME", "relative/data");
    EXPECT_EQ(app_data_dir(), fs::path("/home/ali/.local/share/Veldrix"));
    set_env("XDG_DATA_HOME", std::nullopt);
    EXPECT_EQ(app_data_dir(), fs::path("/home/ali/.local/share/Veldrix"));
    set_env("APPDATA", "/tmp/\xff");  // not Unicode: as if unset
    EXPECT_EQ(app_data_dir(), fs::path("/home/ali/.local/share/Veldrix"));
}

mode_t mode_of(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    // The 07777 mask keeps the permission, setuid, setgid and sticky bits and drops the file-type
    // bits, so the result compares directly with 0700.
    return info.st_mode & 07777;
}

TEST_F(DataFolder, CreatedFoldersArePrivate) {
    const fs::path folder = scratch_ / "a" / "b";
    // Both the missing parent and the folder get 0700, and a second call on the existing folder
    // still succeeds.
    ASSERT_TRUE(create_private_folder(folder));
    EXPECT_EQ(mode_of(scratch_ / "a"), 0700u);
    EXPECT_EQ(mode_of(folder), 0700u);
    EXPECT_TRUE(create_private_folder(folder));  // already there
}

TEST_F(DataFolder, AnOwnFolderOpenToOthersIsMadePrivate) {
    const fs::path folder = scratch_ / "Veldrix";
    fs::create_directory(folder);
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    ASSERT_TRUE(create_private_folder(folder));
    EXPECT_EQ(mode_of(folder), 0700u);
}

TEST_F(DataFolder, ALinkInThePlaceOfTheFolderIsRefused) {
    fs::create_directory(scratch_ / "elsewhere");
    ASSERT_EQ(::chmod((scratch_ / "elsewhere").c_str(), 0755), 0);
    // A symlink standing at the folder's name is refused, and the mode of the folder it points to
    // stays 0755.
    fs::create_directory_symlink(scratch_ / "elsewhere", scratch_ / "Veldrix");
    EXPECT_FALSE(create_private_folder(scratch_ / "Veldrix"));
    EXPECT_EQ(mode_of(scratch_ / "elsewhere"), 0755u);
}

TEST_F(DataFolder, AFolderOfAnotherUserIsRefused) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "giving a folder to another user needs root";
    }
    const fs::path folder = scratch_ / "Veldrix";
    fs::create_directory(folder);
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    // Changing the owner to a different uid needs root, hence the skip. The refusal names another
    // user and leaves the 0777 mode as it was.
    ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    const auto created = create_private_folder(folder);
    ASSERT_FALSE(created);
    EXPECT_NE(created.error().find("another user"), std::string::npos) << created.error();
    EXPECT_EQ(mode_of(folder), 0777u);
}
#endif

TEST_F(DataFolder, AFileInThePlaceOfTheFolderFails) {
    std::ofstream(scratch_ / "Veldrix") << "x";
    const auto created = create_private_folder(scratch_ / "Veldrix");
    ASSERT_FALSE(created);
    // The system's text alone: the path names the user's profile, and the text may reach the page.
    EXPECT_FALSE(created.error().empty());
    // The scratch path contains Veldrix, so finding it in the message would mean the path leaked
    // into the text.
    EXPECT_EQ(created.error().find("Veldrix"), std::string::npos) << created.error();
#ifndef _WIN32
    EXPECT_EQ(created.error(), "Not a directory");
#endif
}

#ifdef _WIN32
// What the program makes by the folder's path lands in the folder it opened only while nobody can
// rename that folder away and put a junction at its name.
TEST_F(DataFolder, AnOpenedPlainFolderCannotBeRenamedAwayUntilItIsLetGo) {
    const fs::path folder = scratch_ / "Veldrix";
    const fs::path away = scratch_ / "away";
    fs::create_directory(folder);
    {
        auto opened = open_plain_folder(folder);
        ASSERT_TRUE(opened) << opened.error();
        // While the handle from open_plain_folder lives, the rename fails and the folder stays.
        // Once the block ends, the same rename succeeds.
        EXPECT_FALSE(MoveFileExW(folder.c_str(), away.c_str(), 0));
        EXPECT_TRUE(fs::is_directory(folder));
    }
    EXPECT_TRUE(MoveFileExW(folder.c_str(), away.c_str(), 0));
}
#endif

}  // namespace
}  // namespace veldrix
