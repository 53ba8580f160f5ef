// The way back on a data folder that refuses every new byte: the folder is a small tmpfs of the
// test's own, filled to its last byte once connected. The test runs in a mount namespace of its
// own (scripts/with-private-mounts.sh), so its mounts are seen by nothing else.

#include "restore_space.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <utility>

#include "command_fixture.h"
#include "connect_command.h"
#include "disconnect_command.h"
#include "recovery_check.h"

namespace veldrix::commands {
namespace {

namespace fs = std::filesystem;

using testing::Elevation;
using testing::kEthernet;
using testing::kResolver1;
using testing::kResolver2;
using testing::kWifi;
using testing::StandinCommandTest;

const std::string kServiceList = kResolver1 + "," + kResolver2;
constexpr char kRestoreNoSpaceText[] =
    "دیسک پر است و DNS قبلی بازگردانده نشد. کمی فضا آزاد کنید و دوباره تلاش کنید.";
constexpr std::uintmax_t kReservedBytes = 64 * 1024;
// What a file of the exchange with the helper that found no room reads as.
constexpr char kExchangeNoSpaceText[] = "دیسک پر است. کمی فضا آزاد کنید و دوباره تلاش کنید.";

std::string mount_namespace(const char* process) {
    std::error_code error;
    return fs::read_symlink(fs::path("/proc") / process / "ns/mnt", error).string();
}

class FullDiskTest : public StandinCommandTest {
protected:
    void SetUp() override {
        StandinCommandTest::SetUp();
        register_caller_address();
        ASSERT_NE(mount_namespace("self"), mount_namespace("1"))
            << "not in a mount namespace of its own: run it through ctest";
        ASSERT_EQ(
            ::mount("tmpfs", data_dir_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m,mode=0700"),
            0)
            << std::strerror(errno);
        mounted_ = true;
        restart_log();  // on the small disk too, as the program's log shares the user's disk
    }
    void TearDown() override {
        if (mounted_) {
            ::umount2(data_dir_.c_str(), MNT_DETACH);
        }
        StandinCommandTest::TearDown();
    }

    // Writes a new file until the disk refuses the next byte.
    void fill_disk() {
        const auto path = data_dir_ / ("filler-" + std::to_string(++fillers_));
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        const std::string bytes(64 * 1024, 'x');
        int refused = 0;
        for (const std::size_t chunk : {bytes.size(), std::size_t{1}}) {
            while (::write(fd, bytes.data(), chunk) > 0) {
            }
            refused = errno;
        }
        ::close(fd);
        ASSERT_EQ(refused, ENOSPC);
        struct statvfs disk {};
        ASSERT_EQ(::statvfs(data_dir_.c_str(), &disk), 0);
        ASSERT_EQ(disk.f_bavail, 0u);
    }

    // Fills the disk, then gives back `room` bytes of it.
    void leave_room(std::uintmax_t room) {
        fill_disk();
        const auto filler = data_dir_ / ("filler-" + std::to_string(fillers_));
        fs::resize_file(filler, fs::file_size(filler) - room);
        struct statvfs disk {};
        ASSERT_EQ(::statvfs(data_dir_.c_str(), &disk), 0);
        ASSERT_EQ(disk.f_bavail * disk.f_frsize, room);
    }

    void empty_disk() {
        for (; fillers_ > 0; --fillers_) {
            fs::remove(data_dir_ / ("filler-" + std::to_string(fillers_)));
        }
    }

    // The two ways back, each giving the text of its failure.
    struct WayBack {
        const char* name;
        std::function<std::optional<std::string>()> run;
    };
    std::vector<WayBack> ways_back() {
        return {
            {"disconnect",
             [this]() -> std::optional<std::string> {
                 auto result = disconnect_command(app_, context_);
                 return result ? std::nullopt : std::optional(result.error());
             }},
            {"recovery check",
             [this]() -> std::optional<std::string> {
                 auto outcome = recover_dns_if_needed(app_, context_);
                 return outcome.failed ? outcome.text : std::nullopt;
             }},
        };
    }

    fs::path reserve() const { return data_dir_ / "restore-space.reserve"; }

    bool mounted_ = false;
    int fillers_ = 0;
};

TEST_F(FullDiskTest, TheWayBackNeedsNoFreeSpace) {
    for (const auto& way : ways_back()) {
        SCOPED_TRACE(way.name);
        empty_disk();
        const auto connected = connect();
        ASSERT_TRUE(connected) << connected.error();
        ASSERT_EQ(servers_of(kEthernet), kServiceList);
        fill_disk();

        const auto failure = way.run();
        EXPECT_EQ(failure, std::nullopt);
        EXPECT_EQ(servers_of(kEthernet), "192.168.1.1");
        state::AppState disconnected;
        disconnected.known_servers = {kResolver1, kResolver2};
        EXPECT_EQ(read_state(), disconnected);
        EXPECT_TRUE(exchange_files().empty());
    }
}

TEST_F(FullDiskTest, WithoutTheReserveTheRestoreSaysTheDiskIsFull) {
    for (const auto& way : ways_back()) {
        SCOPED_TRACE(way.name);
        empty_disk();
        const auto connected = connect();
        ASSERT_TRUE(connected) << connected.error();
        const auto before = state_bytes();
        release_restore_space(data_dir_);  // as a data folder from before the reserve
        fill_disk();
        const int starts = system_->helper_starts;

        EXPECT_EQ(way.run(), kRestoreNoSpaceText);
        EXPECT_EQ(system_->helper_starts, starts);
        EXPECT_EQ(servers_of(kEthernet), kServiceList);
        EXPECT_EQ(state_bytes(), before);
        EXPECT_TRUE(exchange_files().empty());
    }
}

TEST_F(FullDiskTest, ARestoreThatFailedKeepsTheRoomForTheNextTry) {
    const auto connected = connect();
    ASSERT_TRUE(connected) << connected.error();
    fill_disk();
    system_->script = {Elevation::FailsWithoutText};
    const auto failed = disconnect_command(app_, context_);
    ASSERT_FALSE(failed);
    ASSERT_EQ(servers_of(kEthernet), kServiceList);

    // Whatever room the failed try gave back is taken again before the next one.
    fill_disk();
    const auto restored = disconnect_command(app_, context_);
    ASSERT_TRUE(restored) << restored.error();
    EXPECT_EQ(servers_of(kEthernet), "192.168.1.1");
}

TEST_F(FullDiskTest, ConnectKeepsTheRoomForTheAdapterItMovesTo) {
    const auto on_ethernet = connect();
    ASSERT_TRUE(on_ethernet) << on_ethernet.error();
    activate(kWifi);
    // The second connect puts Ethernet back with a restore before it records Wi-Fi.
    const auto on_wifi = connect();
    ASSERT_TRUE(on_wifi) << on_wifi.error();
    ASSERT_EQ(servers_of(kEthernet), "192.168.1.1");
    ASSERT_EQ(servers_of(kWifi), kServiceList);
    fill_disk();

    const auto restored = disconnect_command(app_, context_);
    ASSERT_TRUE(restored) << restored.error();
    EXPECT_EQ(servers_of(kWifi), std::nullopt);
}

// Content of state.json that is no state reads as no record at all: the way back takes the
// service's servers off the adapter as it does without a record, and the damaged bytes, which may
// hold the record, are kept beside state.json with the room the restore gave back.
TEST_F(FullDiskTest, ADamagedStateOnAFullDiskNeverBlocksTheWayBack) {
    for (const auto& way : ways_back()) {
        SCOPED_TRACE(way.name);
        empty_disk();
        fs::remove(data_dir_ / state::kDamagedStateFile);
        const auto connected = connect();
        ASSERT_TRUE(connected) << connected.error();
        const auto whole = state_bytes();
        const auto damaged = whole.substr(0, whole.size() / 2);
        std::ofstream(data_dir_ / "state.json", std::ios::binary | std::ios::trunc) << damaged;
        fill_disk();

        EXPECT_EQ(way.run(), std::nullopt);
        EXPECT_EQ(servers_of(kEthernet), std::nullopt);
        EXPECT_EQ(read_file(data_dir_ / state::kDamagedStateFile), damaged);
        EXPECT_EQ(read_state(), state::AppState{});
        EXPECT_TRUE(exchange_files().empty());
    }
}

// Damaged content larger than the room the restore gives back cannot be kept elsewhere: the
// adapter is still put back, and nothing replaces state.json.
TEST_F(FullDiskTest, DamagedBytesThatNoCopyFitsStayInStateJson) {
    const auto ways = ways_back();
    // What each way reports: disconnect the save it could not make, the check nothing.
    const std::optional<std::string> reported[] = {"خطای فایل: No space left on device",
                                                   std::nullopt};
    for (std::size_t i = 0; i < ways.size(); ++i) {
        SCOPED_TRACE(ways[i].name);
        empty_disk();
        fs::remove(data_dir_ / "state.json");
        const auto connected = connect();
        ASSERT_TRUE(connected) << connected.error();
        const std::string damaged(4 * kReservedBytes, 'x');
        std::ofstream(data_dir_ / "state.json", std::ios::binary | std::ios::trunc) << damaged;
        fill_disk();

        EXPECT_EQ(ways[i].run(), reported[i]);
        EXPECT_EQ(servers_of(kEthernet), std::nullopt);
        EXPECT_EQ(state_bytes(), damaged);
        EXPECT_FALSE(fs::exists(data_dir_ / state::kDamagedStateFile));
        EXPECT_TRUE(exchange_files().empty());
    }
}

// Whichever of its writes finds the disk full (the room, the record before the helper, the
// request, the helper's result, state.json after it), connect says that the disk is full and
// leaves the adapter as it was: its own files in the words of the DNS setting, those of the
// exchange with the helper in the words of the exchange. From the start, and connected already
// (the room kept).
TEST_F(FullDiskTest, ConnectWithLittleRoomSaysTheDiskIsFull) {
    for (const bool connected_before : {false, true}) {
        bool connected_once = false;
        for (std::uintmax_t room = 0; room <= 2 * kReservedBytes; room += 4096) {
            SCOPED_TRACE((connected_before ? "connected, room " : "room ") + std::to_string(room));
            empty_disk();
            for (const char* name : {"state.json", "restore-space.reserve"}) {
                fs::remove(data_dir_ / name);
            }
            set_servers(kEthernet, "192.168.1.1");
            if (connected_before) {
                ASSERT_TRUE(connect());
            }
            const auto before = servers_of(kEthernet);
            leave_room(room);

            const auto result = connect();
            if (result) {
                connected_once = true;
                EXPECT_EQ(servers_of(kEthernet), kServiceList);
            } else {
                EXPECT_TRUE(result.error() == kNoSpaceForDnsSettingText ||
                            result.error() == kExchangeNoSpaceText)
                    << result.error();
                EXPECT_EQ(servers_of(kEthernet), before);
            }
            EXPECT_TRUE(exchange_files().empty());
        }
        EXPECT_TRUE(connected_once) << "the room reached was never enough";
    }
}

// The disk fills up once the helper has applied: the save that would record the connection finds
// no room, the adapter goes back to its own setting, and connect says that the disk is full.
TEST_F(FullDiskTest, ConnectWhoseLastSaveFindsTheDiskFullSaysSo) {
    bool filled = false;
    // Read for the time of the connection, right before that save.
    system_->on_wall_now = [&] {
        if (!std::exchange(filled, true)) {
            fill_disk();
        }
    };
    const auto result = connect();
    ASSERT_TRUE(filled);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), kNoSpaceForDnsSettingText);
    EXPECT_EQ(servers_of(kEthernet), "192.168.1.1");
}

TEST_F(FullDiskTest, ConnectOnAFullDiskStopsBeforeThePrompt) {
    fill_disk();
    const auto result = connect();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), kNoSpaceForDnsSettingText);
    EXPECT_EQ(system_->helper_starts, 0);
    EXPECT_EQ(servers_of(kEthernet), "192.168.1.1");
    EXPECT_FALSE(fs::exists(data_dir_ / "state.json"));
}

// A reserve that is short, or a link in its place, is replaced by a whole file of its own; the
// link's target is left as it was.
TEST_F(FullDiskTest, ConnectReplacesWhatIsNoWholeReserve) {
    const auto outside = platform::temp_dir() / ("veldrix-reserve-target-" + uuid_v4_simple());
    std::ofstream(outside, std::ios::binary) << std::string(2 * kReservedBytes, 'x');
    const std::function<void()> cases[] = {
        [&] { std::ofstream(reserve(), std::ios::binary) << std::string(100, '\0'); },
        [&] { fs::create_symlink(outside, reserve()); },
    };
    for (const auto& make : cases) {
        fs::remove(reserve());
        make();
        const auto connected = connect();
        ASSERT_TRUE(connected) << connected.error();
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(reserve())));
        EXPECT_EQ(read_file(reserve()), std::string(kReservedBytes, '\0'));
    }
    EXPECT_EQ(fs::file_size(outside), 2 * kReservedBytes);
    fs::remove(outside);
}

}  // namespace
}  // namespace veldrix::commands
