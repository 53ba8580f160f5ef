// The launch on Windows, under Wine: the fixture installer in a folder whose name has a blank and
// Persian letters is started by CreateProcessW with "/S" and "/R", and the hidden relaunch script
// starts the program again from a path with Persian letters.

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>

#include "common/platform.h"
#include "common/sha256.h"
#include "file_appears.h"
#include "scratch_folder.h"
#include "updater/installer_digest.h"
#include "updater/installer_launch.h"
#include "updater/relaunch_script.h"

namespace veldrix::updater {
namespace {

namespace fs = std::filesystem;

class InstallerLaunch : public elevation::testing::ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        const fs::path fixture =
            platform::current_executable().value().parent_path() / L"veldrix-installer-fixture.exe";
        folder_ = at("نصب کننده Veldrix");
        installer_ = folder_ / L"Veldrix-1.0.15.exe";
        program_ = at("برنامه من") / L"Veldrix App.exe";
        for (const auto& copy : {installer_, program_}) {
            fs::create_directories(copy.parent_path());
            fs::copy_file(fixture, copy);
        }
    }

    InstallerFile checked() {
        return std::move(verify_installer_sha256(installer_, sha256_hex(read_bytes(installer_))))
            .value();
    }
    static fs::path arguments_of(const fs::path& program) {
        return program.native() + L".arguments";
    }
    fs::path folder_;
    fs::path installer_;
    fs::path program_;
};

// Waits the script's 30 seconds.
TEST_F(InstallerLaunch, StartsTheInstallerHeldUnchangedAndThenTheProgramAgain) {
    auto installer = checked();
    // Between the check and the launch nobody can write, replace or delete the file.
    const HANDLE writer = CreateFileW(installer_.c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(DeleteFileW(installer_.c_str()));
    EXPECT_FALSE(MoveFileW(installer_.c_str(), (folder_ / L"moved.exe").c_str()));

    ASSERT_TRUE(launch_installer(std::move(installer), program_).ok());
    ASSERT_TRUE(file_appears(arguments_of(installer_), std::chrono::seconds(20)));
    EXPECT_EQ(read_bytes(arguments_of(installer_)), "/S\n/R\n");
    EXPECT_EQ(read_bytes(folder_ / kRelaunchBatchName), relaunch_batch_script());

    // Wine's tasklist lists nothing, so the script always finds the program not running.
    ASSERT_TRUE(file_appears(arguments_of(program_), std::chrono::seconds(90)));
    EXPECT_EQ(read_bytes(arguments_of(program_)), "");
}

TEST_F(InstallerLaunch, AnInstallerThatDoesNotStartIsKeptAndLeavesNoScript) {
    write_bytes(installer_, "not a program");
    auto launched = launch_installer(checked(), program_);
    ASSERT_FALSE(launched.ok());
    EXPECT_TRUE(launched.error().is<UpdateError::LaunchFailed>());
    EXPECT_TRUE(fs::exists(installer_));
    EXPECT_FALSE(fs::exists(folder_ / kRelaunchBatchName));
}

}  // namespace
}  // namespace veldrix::updater
