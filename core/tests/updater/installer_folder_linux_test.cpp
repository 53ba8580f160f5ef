#include <gtest/gtest.h>

#include <string>

#include "scoped_variable.h"
#include "updater/installer_folder.h"

namespace veldrix::updater {
namespace {

using testing::ScopedVariable;

TEST(InstallerFolder, IsTheUsersCacheFolderNotTheSharedTemporaryFolder) {
    {
        const ScopedVariable cache("XDG_CACHE_HOME", "/home/someone/.cache-elsewhere");
        EXPECT_EQ(installer_folder().value(), "/home/someone/.cache-elsewhere/Veldrix");
    }
    const ScopedVariable cache("XDG_CACHE_HOME", "");
    const ScopedVariable home("HOME", "/home/someone");
    const ScopedVariable temp("TMPDIR", "/tmp");
    EXPECT_EQ(installer_folder().value(), "/home/someone/.cache/Veldrix");
}

TEST(InstallerPath, NamesTheFileAfterTheVersionAsGiven) {
    EXPECT_EQ(installer_path("/f", "1.0.15"), "/f/Veldrix-1.0.15.exe");
    EXPECT_EQ(installer_path("/f", " 1.0.15"), "/f/Veldrix- 1.0.15.exe");
}

}  // namespace
}  // namespace veldrix::updater
