#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "updater/installer_folder.h"

namespace veldrix::updater {
namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        ::setenv(name, value, 1);
    }
    ~ScopedVariable() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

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
