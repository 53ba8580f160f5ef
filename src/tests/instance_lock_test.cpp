#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/platform.h"
#include "desktop/instance_lock.h"

namespace veldrix::desktop {
namespace {

class InstanceLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("veldrix-lock-test-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directory(folder_);
        file_ = folder_ / "channel.lock";
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::filesystem::path folder_;
    std::filesystem::path file_;
};

TEST_F(InstanceLockTest, OneHolderAtATime) {
    const auto file = file_;
    constexpr int kHolders = 6;
    std::atomic<int> inside{0};
    std::atomic<int> most_inside{0};
    std::vector<std::thread> holders;
    for (int holder = 0; holder < kHolders; ++holder) {
        holders.emplace_back([&] {
            for (int turn = 0; turn < 20; ++turn) {
                auto lock = InstanceLock::acquire(file);
                ASSERT_TRUE(lock) << lock.error();
                const int now = ++inside;
                int most = most_inside.load();
                while (now > most && !most_inside.compare_exchange_weak(most, now)) {
                }
                std::this_thread::yield();
                --inside;
            }
        });
    }
    for (auto& holder : holders) {
        holder.join();
    }
    EXPECT_EQ(most_inside, 1);
}

TEST_F(InstanceLockTest, ReleasedWhenTheHolderLetsGo) {
    const auto file = file_;
    std::optional<Result<InstanceLock, std::string>> first(InstanceLock::acquire(file));
    ASSERT_TRUE(*first);
    std::atomic<bool> second_held{false};
    std::thread second([&] {
        auto lock = InstanceLock::acquire(file);
        EXPECT_TRUE(lock);
        second_held = true;
    });
    std::this_thread::yield();
    EXPECT_FALSE(second_held);
    first.reset();
    second.join();
    EXPECT_TRUE(second_held);
}

// Lock files that cannot be created or opened, which the single-instance claim logs and goes on
// without: a folder at the file's name, a missing folder, no path at all. The failure names the
// file and creates nothing.
TEST_F(InstanceLockTest, AFileThatCannotBeCreatedOrOpenedIsAFailure) {
    std::filesystem::create_directory(file_);
    const auto missing = folder_ / "missing" / "channel.lock";
    for (const auto& file : {file_, missing, std::filesystem::path()}) {
        const auto lock = InstanceLock::acquire(file);
        ASSERT_FALSE(lock) << file;
        EXPECT_EQ(lock.error().rfind("cannot open " + platform::path_to_utf8(file) + ": ", 0), 0u)
            << lock.error();
    }
    EXPECT_TRUE(std::filesystem::is_empty(file_));
    EXPECT_FALSE(std::filesystem::exists(missing.parent_path()));
}

#ifndef _WIN32
TEST_F(InstanceLockTest, PlantedLinkIsRefusedNotFollowed) {
    const auto target = folder_ / "elsewhere";
    const auto file = file_;
    for (const bool target_exists : {true, false}) {
        std::filesystem::remove(target);
        std::filesystem::remove(file);
        if (target_exists) {
            std::ofstream(target) << "kept";
        }
        std::filesystem::create_symlink(target, file);
        EXPECT_FALSE(InstanceLock::acquire(file)) << "target exists: " << target_exists;
        EXPECT_EQ(std::filesystem::exists(target), target_exists);
    }
}
#endif

}  // namespace
}  // namespace veldrix::desktop
