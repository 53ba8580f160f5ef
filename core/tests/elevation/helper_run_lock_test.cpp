#include "elevation/helper_run_lock.h"

#include <gtest/gtest.h>

#include <future>
#include <optional>
#include <system_error>
#include <thread>

#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "lock_waiters.h"
#endif

#include "scratch_folder.h"

namespace veldrix::elevation {
namespace {

namespace fs = std::filesystem;
using Wait = HelperRunLock::Wait;

class HelperRunLockTest : public testing::ScratchFolder {
protected:
    // Whether a take that does not wait finds the lock held by someone else.
    bool held_elsewhere() {
        auto taken = HelperRunLock::take(root(), Wait::No);
        return !taken && taken.error().held_elsewhere;
    }
};

TEST_F(HelperRunLockTest, HasOneHolderAtATime) {
    std::optional<HelperRunLock> holder;
    holder.emplace(HelperRunLock::take(root(), Wait::No).value());
    EXPECT_TRUE(held_elsewhere());
    holder.reset();
    EXPECT_FALSE(held_elsewhere());
    EXPECT_TRUE(fs::is_regular_file(root() / kHelperLockFileName));
}

TEST_F(HelperRunLockTest, NeverFollowsALinkAtItsName) {
    const fs::path target = root() / "target";
    std::error_code linked;
    fs::create_symlink(target, root() / kHelperLockFileName, linked);
    if (linked) {
        GTEST_SKIP() << "no symbolic links here: " << linked.message();
    }
    for (const auto wait : {Wait::No, Wait::UntilFree}) {
        auto taken = HelperRunLock::take(root(), wait);
        ASSERT_FALSE(taken);
        EXPECT_FALSE(taken.error().held_elsewhere);
        EXPECT_FALSE(fs::exists(target));
    }
}

TEST_F(HelperRunLockTest, AMissingFolderIsAFailureNotAHolder) {
    auto taken = HelperRunLock::take(root() / "missing", Wait::No);
    ASSERT_FALSE(taken);
    EXPECT_FALSE(taken.error().held_elsewhere);
}

#ifndef _WIN32
TEST_F(HelperRunLockTest, AWaitingTakerGetsItOnceTheHolderLetsGo) {
    std::optional<HelperRunLock> holder;
    holder.emplace(HelperRunLock::take(root(), Wait::No).value());
    auto waiter = std::async(std::launch::async,
                             [this] { return bool(HelperRunLock::take(root(), Wait::UntilFree)); });
    while (!testing::someone_waits_for_lock(root() / kHelperLockFileName) &&
           waiter.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        std::this_thread::yield();
    }
    holder.reset();
    EXPECT_TRUE(waiter.get());
}

TEST_F(HelperRunLockTest, TheSystemLetsGoWhenTheHoldersProcessIsKilled) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        const auto lock = HelperRunLock::take(root(), Wait::No);
        const char taken = lock ? 1 : 0;
        (void)!::write(ready[1], &taken, 1);
        ::pause();
        ::_exit(0);
    }
    char taken = 0;
    ASSERT_EQ(::read(ready[0], &taken, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    ASSERT_EQ(taken, 1);
    EXPECT_TRUE(held_elsewhere());

    ::kill(holder, SIGKILL);
    ASSERT_EQ(::waitpid(holder, nullptr, 0), holder);
    EXPECT_FALSE(held_elsewhere());
}
#endif

}  // namespace
}  // namespace veldrix::elevation
