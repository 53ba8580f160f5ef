// The launch as it runs on Linux: the stand-in's installer (a small script that notes its
// arguments) is started with "/S" and "/R", and the relaunch script starts the program again.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>

#include "common/sha256.h"
#include "file_appears.h"
#include "scratch_folder.h"
#include "service_standin.h"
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
        folder_ = at("Veldrix");
        fs::create_directories(folder_);
        installer_ = folder_ / "Veldrix-1.0.15.exe";
        // A program whose path has a blank and Persian letters; it notes that it was started.
        program_ = at("برنامه من") / "veldrix fixture";
        fs::create_directories(program_.parent_path());
        write_runnable(program_, "#!/bin/sh\ntouch \"$0.started\"\n");
    }

    static void write_runnable(const fs::path& path, const std::string& text) {
        write_bytes(path, text);
        ::chmod(path.c_str(), 0700);
    }
    InstallerFile checked(const std::string& body) {
        write_runnable(installer_, body);
        return std::move(verify_installer_sha256(installer_, sha256_hex(body))).value();
    }
    fs::path folder_;
    fs::path installer_;
    fs::path program_;
};

TEST_F(InstallerLaunch, StartsTheInstallerSilentlyAndLeavesTheRelaunchScript) {
    ASSERT_TRUE(launch_installer(checked(standin::Installer{}.body), program_).ok());

    const fs::path arguments = installer_.native() + ".arguments";
    ASSERT_TRUE(file_appears(arguments, std::chrono::seconds(10)));
    EXPECT_EQ(read_bytes(arguments), "/S\n/R\n");
    EXPECT_EQ(read_bytes(folder_ / kRelaunchShellName), relaunch_shell_script(program_));
}

TEST_F(InstallerLaunch, AnInstallerThatDoesNotStartLeavesNoScript) {
    auto installer = checked("#!/bin/sh\n");
    fs::remove(installer_);
    auto launched = launch_installer(std::move(installer), program_);
    ASSERT_FALSE(launched.ok());
    EXPECT_TRUE(launched.error().is<UpdateError::LaunchFailed>());
    EXPECT_FALSE(fs::exists(folder_ / kRelaunchShellName));
}

// Waits the script's 30 seconds.
TEST_F(InstallerLaunch, TheProgramComesBackWhenItIsNotRunning) {
    ASSERT_TRUE(launch_installer(checked("#!/bin/sh\n"), program_).ok());
    EXPECT_TRUE(file_appears(program_.native() + ".started", std::chrono::seconds(90)));
}

}  // namespace
}  // namespace veldrix::updater
