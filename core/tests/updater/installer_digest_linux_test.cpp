// The digest check in a process that may not take on much more memory than it has: an installer
// far larger than that is still checked.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "scratch_folder.h"
#include "updater/installer_digest.h"

namespace veldrix::updater {
namespace {

constexpr std::uintmax_t kInstallerSize = 256ull * 1024 * 1024;
// The SHA-256 of kInstallerSize zero bytes.
constexpr char kDigest[] = "a6d72ac7690f53be6ae46ba88506bd97302a093f7108472bd9efc3cefda06484";
constexpr rlim_t kHeadroom = 64ull * 1024 * 1024;

rlim_t address_space_in_use() {
    std::ifstream statm("/proc/self/statm");
    rlim_t pages = 0;
    statm >> pages;
    return pages * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
}

// Runs in the child of the death test; its exit code tells the result.
[[noreturn]] void check_in_bounded_memory(const std::filesystem::path& installer) {
    const rlim_t limit = address_space_in_use() + kHeadroom;
    const rlimit bounded{limit, limit};
    if (::setrlimit(RLIMIT_AS, &bounded) != 0) {
        std::_Exit(2);
    }
    std::_Exit(verify_installer_sha256(installer, kDigest).ok() ? 0 : 1);
}

using InstallerDigestMemory = elevation::testing::ScratchFolder;

TEST_F(InstallerDigestMemory, ChecksAnInstallerLargerThanTheMemoryLeft) {
    const auto installer = at("Veldrix-1.0.15.exe");
    write_bytes(installer, "");
    std::filesystem::resize_file(installer, kInstallerSize);  // sparse: zeros that take no room

    EXPECT_EXIT(check_in_bounded_memory(installer), ::testing::ExitedWithCode(0), "");
    EXPECT_TRUE(std::filesystem::exists(installer));
}

}  // namespace
}  // namespace veldrix::updater
