/*
 * Tests HelperRunLock, the lock a helper run takes in a data folder, and make_file, which the
 * program uses to put a regular lock file there. take returns either a lock that is held until the
 * object is destroyed, or an error whose held_elsewhere flag tells a busy lock apart from any
 * other failure, and most checks rest on that flag. Parameterized cases put folders, links or a
 * pipe at the lock's name: take must refuse them and leave them untouched, while make_file moves
 * them aside under a ".moved" name. Off Windows, a waiting thread and a forked holder check that
 * waiting takes succeed after a release and that the lock frees up when its holder's process is
 * killed.
 */
#include "elevation/helper_run_lock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <future>
#include <optional>
#include <ostream>
#include <string>
#include <system_error>
#include <thread>

#ifndef _WIN32
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "lock_waiters.h"
#endif

#include "case_name.h"
#include "scratch_folder.h"

namespace veldrix::elevation {
namespace {

namespace fs = std::filesystem;
using Wait = HelperRunLock::Wait;

class HelperRunLockTest : public testing::ScratchFolder {
protected:
    // Whether a take that does not wait finds the lock held by someone else.
    bool held_elsewhere() {
        // Wait::No keeps the probe from blocking; if it succeeds, the lock it got is released when
        // taken goes out of scope, so probing leaves the lock free.
        auto taken = HelperRunLock::take(root(), Wait::No);
        // Only a refusal flagged held_elsewhere counts; a take that fails for another reason, such
        // as a missing folder or a link at the name, gives false here.
        return !taken && taken.error().held_elsewhere;
    }
};

TEST_F(HelperRunLockTest, HasOneHolderAtATime) {
    // Held in an optional so that reset can drop it mid-test, which releases the lock.
    std::optional<HelperRunLock> holder;
    holder.emplace(HelperRunLock::take(root(), Wait::No).value());
    EXPECT_TRUE(held_elsewhere());
    // Releasing does not remove the file, as the last check shows.
    holder.reset();
    EXPECT_FALSE(held_elsewhere());
    EXPECT_TRUE(fs::is_regular_file(root() / kHelperLockFileName));
}

TEST_F(HelperRunLockTest, NeverFollowsALinkAtItsName) {
    const fs::path target = root() / "target";
    std::error_code linked;
    // The link points at a target that does not exist, so any take that followed it would create
    // target.
    fs::create_symlink(target, root() / kHelperLockFileName, linked);
    if (linked) {
        GTEST_SKIP() << "no symbolic links here: " << linked.message();
    }
    // Both wait modes must fail and must not report contention; a link is never treated as a busy
    // lock.
    for (const auto wait : {Wait::No, Wait::UntilFree}) {
        auto taken = HelperRunLock::take(root(), wait);
        ASSERT_FALSE(taken);
        EXPECT_FALSE(taken.error().held_elsewhere);
        EXPECT_FALSE(fs::exists(target));
    }
}

// What may stand at the lock's name instead of a regular file, with anything it points to outside
// the folder.
struct Entry {
    // Printed by PrintTo in place of the whole entry, so the case is named by this text.
    const char* name;
    // Makes the entry at `at`, anything it points to at `beside`; false where this system cannot.
    std::function<bool(const fs::path& at, const fs::path& beside)> make;
};

void PrintTo(const Entry& entry, std::ostream* out) {
    *out << entry.name;
}

bool link_made(const fs::path& target, const fs::path& at) {
    // The error_code overload reports a missing link right instead of throwing, so the case can be
    // skipped.
    std::error_code refused;
    fs::create_symlink(target, at, refused);
    return !refused;
}

bool folder_link_made(const fs::path& target, const fs::path& at) {
    std::error_code refused;
    // The target folder is made first so the link points at a real folder; its result is not
    // checked.
    fs::create_directory(target);
    fs::create_directory_symlink(target, at, refused);
    return !refused;
}

// beside lies outside the data folder, so anything written through a followed link shows up in
// everything().
const Entry kEntries[] = {
    {"an empty folder",
     [](const fs::path& at, const fs::path&) { return fs::create_directory(at); }},
    {"a folder with a file",
     [](const fs::path& at, const fs::path&) {
         fs::create_directory(at);
         testing::ScratchFolder::write_bytes(at / "kept.txt", "kept");
         return true;
     }},
    {"a link to nothing",
     [](const fs::path& at, const fs::path& beside) { return link_made(beside, at); }},
    {"a link to a file",
     [](const fs::path& at, const fs::path& beside) {
         testing::ScratchFolder::write_bytes(beside, "outside");
         return link_made(beside, at);
     }},
    {"a link to a folder",
     [](const fs::path& at, const fs::path& beside) { return folder_link_made(beside, at); }},
#ifndef _WIN32
    {"a pipe", [](const fs::path& at, const fs::path&) { return ::mkfifo(at.c_str(), 0600) == 0; }},
#endif
};

class EntryAtTheLock : public testing::ScratchFolder, public ::testing::WithParamInterface<Entry> {
protected:
    // The entry is made inside a data subfolder, keeping beside outside the folder that take and
    // make_file are given.
    void SetUp() override {
        ScratchFolder::SetUp();
        fs::create_directory(folder());
        // A false result, for example when links need rights the test lacks, skips the case
        // instead of failing it.
        if (!GetParam().make(lock(), at("beside"))) {
            GTEST_SKIP() << "cannot make " << GetParam().name << " here";
        }
    }

    fs::path folder() const { return at("data"); }
    fs::path lock() const { return folder() / kHelperLockFileName; }
    // The scratch folder's names with what the entry holds or points to, links not followed.
    std::vector<std::string> everything() const {
        std::vector<std::string> found;
        // The iterator does not descend through directory links, so a link to a folder is listed
        // with its target rather than its contents.
        for (const auto& entry : fs::recursive_directory_iterator(root())) {
            std::string name = fs::relative(entry.path(), root()).generic_string();
            if (entry.is_symlink()) {
                name += " -> " + fs::read_symlink(entry.path()).generic_string();
            } else if (entry.is_regular_file()) {
                // File contents are part of the listing, so a write through a link changes it.
                name += ": " + read_bytes(entry.path());
            }
            found.push_back(std::move(name));
        }
        // Sorted so that comparisons do not depend on the iteration order.
        std::sort(found.begin(), found.end());
        return found;
    }
};

// A helper only opens its lock: it neither follows nor moves what stands at the name.
TEST_P(EntryAtTheLock, IsNoLockForAHelperAndStaysAsItIs) {
    const auto before = everything();
    for (const auto wait : {Wait::No, Wait::UntilFree}) {
        auto taken = HelperRunLock::take(folder(), wait);
        ASSERT_FALSE(taken);
        EXPECT_FALSE(taken.error().held_elsewhere);
    }
    EXPECT_EQ(everything(), before);
}

// The program moves it aside, as it is, and a regular file takes its place.
TEST_P(EntryAtTheLock, IsMovedAsideByTheProgramForARegularFile) {
    auto before = everything();
    // make_file is given the folder and must clear the name itself.
    ASSERT_TRUE(HelperRunLock::make_file(folder()));

    // symlink_status, so a link to a regular file would not pass as the new lock.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(lock())));
    EXPECT_TRUE(HelperRunLock::take(folder(), Wait::No));
    const auto names = names_in(folder());
    // Exactly two names: the new lock and the entry moved aside.
    ASSERT_EQ(names.size(), 2u) << ::testing::PrintToString(names);
    EXPECT_EQ(names[0], kHelperLockFileName);
    const std::string aside = names[1];
    EXPECT_TRUE(aside.starts_with(std::string(kHelperLockFileName) + ".") &&
                aside.ends_with(".moved"))
        << aside;
    // Everything as it was, only under the new name, beside the new file.
    for (auto& name : before) {
        // Each old entry under the lock's name is renamed, e.g. "data/helper.lock/kept.txt: kept"
        // becomes "data/<aside>/kept.txt: kept".
        if (name.starts_with("data/helper.lock")) {
            name.replace(0, std::string("data/helper.lock").size(), "data/" + aside);
        }
    }
    // The new lock file is empty, so it lists as its name, ": " and nothing else.
    before.push_back("data/helper.lock: ");
    std::sort(before.begin(), before.end());
    EXPECT_EQ(everything(), before);
}

INSTANTIATE_TEST_SUITE_P(Entries, EntryAtTheLock, ::testing::ValuesIn(kEntries),
                         testing::CaseName());

TEST_F(HelperRunLockTest, TheProgramLeavesARegularFileAsItIsHeldOrNot) {
    std::optional<HelperRunLock> holder;
    holder.emplace(HelperRunLock::take(root(), Wait::No).value());
    // make_file runs while the lock is held and must keep the held file.
    ASSERT_TRUE(HelperRunLock::make_file(root()));
    EXPECT_TRUE(held_elsewhere()) << "the running helper's lock is its own still";
    EXPECT_EQ(names_in(root()), std::vector<std::string>{kHelperLockFileName});

    holder.reset();
    // A regular file is kept together with its contents, whoever wrote them.
    write_bytes(root() / kHelperLockFileName, "left by someone");
    ASSERT_TRUE(HelperRunLock::make_file(root()));
    EXPECT_EQ(read_bytes(root() / kHelperLockFileName), "left by someone");
    EXPECT_EQ(names_in(root()), std::vector<std::string>{kHelperLockFileName});
}

TEST_F(HelperRunLockTest, TheProgramMakesTheFileAndItsFolderWhenMissing) {
    // Both missing levels, a and b, are created.
    ASSERT_TRUE(HelperRunLock::make_file(root() / "a" / "b"));
    EXPECT_TRUE(fs::is_regular_file(root() / "a" / "b" / kHelperLockFileName));
}

// Neither side makes a file wherever a linked folder points, and the program's failure names the
// file, not its path.
TEST_F(HelperRunLockTest, NothingIsMadeInTheTargetOfALinkedFolder) {
    fs::create_directory(at("target"));
    std::error_code refused;
    fs::create_directory_symlink(at("target"), at("linked"), refused);
    if (refused) {
        GTEST_SKIP() << "no folder links here: " << refused.message();
    }
    for (const auto wait : {Wait::No, Wait::UntilFree}) {
        auto taken = HelperRunLock::take(at("linked"), wait);
        ASSERT_FALSE(taken);
        EXPECT_FALSE(taken.error().held_elsewhere);
    }
    const auto made = HelperRunLock::make_file(at("linked"));
    ASSERT_FALSE(made);
    // The error begins with the lock's file name, and the next check finds the scratch folder's
    // name nowhere in it.
    EXPECT_TRUE(made.error().starts_with(std::string(kHelperLockFileName) + ": ")) << made.error();
    EXPECT_EQ(made.error().find(root().filename().string()), std::string::npos) << made.error();
    EXPECT_TRUE(names_in(at("target")).empty());
}

TEST_F(HelperRunLockTest, AMissingFolderIsAFailureNotAHolder) {
    // A missing folder is a plain failure, never reported as contention.
    auto taken = HelperRunLock::take(root() / "missing", Wait::No);
    ASSERT_FALSE(taken);
    EXPECT_FALSE(taken.error().held_elsewhere);
}

#ifndef _WIN32
TEST_F(HelperRunLockTest, AWaitingTakerGetsItOnceTheHolderLetsGo) {
    std::optional<HelperRunLock> holder;
    holder.emplace(HelperRunLock::take(root(), Wait::No).value());
    // This thread blocks inside an UntilFree take until the holder lets go.
    auto waiter = std::async(std::launch::async,
                             [this] { return bool(HelperRunLock::take(root(), Wait::UntilFree)); });
    // Spins until /proc/locks shows a blocked taker, so the release happens while the waiter
    // really waits; if the take returns early, the ready check ends the loop and get() reports
    // that result.
    while (!testing::someone_waits_for_lock(root() / kHelperLockFileName) &&
           waiter.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        std::this_thread::yield();
    }
    holder.reset();
    EXPECT_TRUE(waiter.get());
}

TEST_F(HelperRunLockTest, TheSystemLetsGoWhenTheHoldersProcessIsKilled) {
    // The child reports through this pipe whether it took the lock.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    // The child takes the lock, sends one byte with the result, then pauses until it is killed;
    // _exit skips the atexit handlers it inherited from the parent.
    if (holder == 0) {
        const auto lock = HelperRunLock::take(root(), Wait::No);
        const char taken = lock ? 1 : 0;
        (void)!::write(ready[1], &taken, 1);
        ::pause();
        ::_exit(0);
    }
    char taken = 0;
    // Blocks until the child has written, so the check below runs only once the child holds the
    // lock or has failed to.
    ASSERT_EQ(::read(ready[0], &taken, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    ASSERT_EQ(taken, 1);
    // A holder in another process also counts as held elsewhere.
    EXPECT_TRUE(held_elsewhere());

    ::kill(holder, SIGKILL);
    // waitpid makes sure the process is gone before probing; the lock is then free without the
    // holder ever releasing it.
    ASSERT_EQ(::waitpid(holder, nullptr, 0), holder);
    EXPECT_FALSE(held_elsewhere());
}
#endif

}  // namespace
}  // namespace veldrix::elevation
