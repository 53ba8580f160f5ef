// What stands in the data folder, or in its place: an entry at the helper's lock blocks no change
// of the adapter for good, and a data folder that is a link gets no file of the program's wherever
// it points.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "command_fixture.h"
#include "connect_command.h"
#include "disconnect_command.h"
#include "elevated_dns_op.h"
#include "elevation/helper_run_lock.h"
#include "recovery_check.h"
#include "restore_space.h"
#include "session_file.h"
#include "startup_reconcile.h"

namespace veldrix::commands {
namespace {

namespace fs = std::filesystem;
using testing::kEthernet;
using testing::kResolver1;
using testing::kResolver2;
using testing::StandinCommandTest;

// Passed as the refusal text to run_elevated_dns_op; the linked-folder tests expect no helper
// start, so the text itself is never checked against a prompt.
constexpr char kRefusal[] = "refused by the user";

// The fixture puts a directory with a child entry where the helper's lock file belongs. Commands
// must then leave a regular file there and move the directory aside with its contents intact.
class HelperLockEntry : public StandinCommandTest {
protected:
    void SetUp() override {
        StandinCommandTest::SetUp();
        register_caller_address();
        // A folder at the lock's name, with something in it that must survive.
        fs::create_directories(lock() / "kept");
    }

    // The lock sits directly under the data folder, so a folder at this path is what the helper
    // meets first.
    fs::path lock() const { return data_dir_ / elevation::kHelperLockFileName; }
    // The names that entries moved aside from the lock's name got.
    std::vector<std::string> moved_aside() const {
        // Collects entries named "<lock>.…moved", such as "<lock>.1.moved"; the lock itself has no
        // ".moved" suffix and is not counted.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(data_dir_)) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with(std::string(elevation::kHelperLockFileName) + ".") &&
                name.ends_with(".moved")) {
                names.push_back(name);
            }
        }
        return names;
    }
};

// Both commands must succeed past the folder. Afterwards the lock's path holds a regular file, and
// exactly one moved-aside entry still holds "kept".
TEST_F(HelperLockEntry, ConnectAndDisconnectWorkPastAFolderAtTheHelpersLock) {
    const auto connected = connect_command(app_, context_, std::nullopt, {});
    ASSERT_TRUE(connected) << connected.error();
    EXPECT_EQ(servers_of(kEthernet), kResolver1 + "," + kResolver2);

    const auto disconnected = disconnect_command(app_, context_);
    ASSERT_TRUE(disconnected) << disconnected.error();
    EXPECT_EQ(servers_of(kEthernet), "192.168.1.1");

    // symlink_status is used so that a link at the lock's name does not pass as a regular file.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(lock())));
    const auto aside = moved_aside();
    // The folder is moved aside once; later helper runs find the regular file in place and move
    // nothing more.
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(fs::is_directory(data_dir_ / aside[0] / "kept"));
}

TEST_F(HelperLockEntry, TheRecoveryWorksPastAFolderAtTheHelpersLock) {
    set_servers(kEthernet, kResolver1 + "," + kResolver2);
    state::AppState connected;
    connected.connected = true;
    connected.applied = dns::AdapterDns{kEthernet.guid, "Ethernet", "192.168.1.1"};
    connected.servers = {kResolver1, kResolver2};
    connected.known_servers = {kResolver1, kResolver2};
    write_state(connected);

    const auto outcome = recover_dns_if_needed(app_, context_);
    EXPECT_FALSE(outcome.failed) << outcome.text.value_or("");
    EXPECT_EQ(servers_of(kEthernet), "192.168.1.1");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(lock())));
}

// A program's writer on a data folder that is a link: what it does, through the context.
struct LinkedFolderWriter {
    // Used as the test id suffix and by PrintTo.
    std::string name;
    // Gets the whole context so that it reads data_dir from it, the path that is swapped for the
    // link.
    std::function<void(const AppContext&)> write;

    // gtest prints parameters through PrintTo; printing only the name keeps failure output
    // readable instead of dumping the std::function.
    friend void PrintTo(const LinkedFolderWriter& writer, std::ostream* out) {
        *out << writer.name;
    }
};

// data_dir points at a directory link "linked" to "target", which holds one user file; after any
// writer runs, target must hold only that file.
class LinkedDataFolder : public testing::CommandTest,
                         public ::testing::WithParamInterface<LinkedFolderWriter> {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        target_ = data_dir_ / "target";
        fs::create_directories(target_);
        std::ofstream(target_ / "notes.txt") << "the user's";
        // Creating a directory link can be refused by the platform; the test then skips instead of
        // failing.
        std::error_code refused;
        fs::create_directory_symlink(target_, data_dir_ / "linked", refused);
        if (refused) {
            GTEST_SKIP() << "no folder links here: " << refused.message();
        }
        // Set only after the link exists, so every writer sees the link path and never the target
        // path.
        context_.data_dir = data_dir_ / "linked";
    }

    std::vector<std::string> target_names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(target_)) {
            names.push_back(entry.path().filename().string());
        }
        // Sorted so the comparison does not depend on directory iteration order.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path target_;
};

// No writer may leave a file in the target, start the helper, or change Ethernet from its
// 192.168.1.1.
TEST_P(LinkedDataFolder, GetsNoFileWhereItPoints) {
    GetParam().write(context_);
    EXPECT_EQ(target_names(), std::vector<std::string>{"notes.txt"});
    EXPECT_EQ(system_->helper_starts, 0);
    EXPECT_EQ(servers_of(kEthernet), "192.168.1.1");
}

// Four writers; results are discarded with (void) because only their effect on the folder is
// checked. The name generator gives ids like
// Writers/LinkedDataFolder.GetsNoFileWhereItPoints/session.
INSTANTIATE_TEST_SUITE_P(
    Writers, LinkedDataFolder,
    ::testing::Values(
        LinkedFolderWriter{"start_up", [](const AppContext& context) { reconcile_state(context); }},
        LinkedFolderWriter{"session",
                           [](const AppContext& context) {
                               (void)save_session(context.data_dir, {1, "user@example.com", "U"});
                           }},
        LinkedFolderWriter{
            "restore_space",
            [](const AppContext& context) { (void)ensure_restore_space(context.data_dir); }},
        LinkedFolderWriter{"helper",
                           [](const AppContext& context) {
                               (void)run_elevated_dns_op(context, elevation::ElevationOp::Apply,
                                                         {kResolver1}, kEthernet, kRefusal);
                           }}),
    [](const auto& info) { return info.param.name; });

// The helper's lock cannot be made there: the user reads a file error that names it, not its path.
TEST_F(LinkedDataFolder, TheHelpersFailureNamesItsLock) {
    // Uses the parameterized fixture directly, so the linked folder and its skip apply here too.
    const auto result = run_elevated_dns_op(context_, elevation::ElevationOp::Apply, {kResolver1},
                                            kEthernet, kRefusal);
    ASSERT_FALSE(result);
    EXPECT_FALSE(result.error().helper_started);
    const std::string& text = result.error().text;
    EXPECT_TRUE(text.starts_with("خطای فایل: helper.lock: ")) << text;
    // The data folder's own name must not appear, so no part of the user's path reaches the
    // message.
    EXPECT_EQ(text.find(data_dir_.filename().string()), std::string::npos) << text;
}

}  // namespace
}  // namespace veldrix::commands
