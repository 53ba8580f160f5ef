#include "call_with_recovery.h"

#include <gtest/gtest.h>

#include "command_fixture.h"

namespace veldrix::commands {
namespace {

using std::chrono::seconds;
using testing::CommandTest;
using testing::Elevation;
using testing::kEthernet;
using testing::kResolver1;
using TimePoint = std::chrono::steady_clock::time_point;

// The cool-down of the automatic callers, with the recovery check on the fake machine: Ethernet
// carries a service resolver, so every network error runs a check that shows the prompt.
class CallWithRecoveryTest : public CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        set_servers(kEthernet, kResolver1);
    }

    Result<int, CallError> call(bool automatic) {
        return call_with_recovery<int>(
            app_, context_, automatic, [this]() -> Result<int, api::ApiError> {
                ++runs_;
                return fail(api::ApiError{api::ApiError::Network{"refused"}});
            });
    }

    std::optional<TimePoint> mark() { return detail::cooldown_mark(context_); }
    void set_mark(TimePoint at) {
        context_.recovery_cooldown->with([at](auto& value) { value = at; });
    }

    int runs_ = 0;
};

TEST_F(CallWithRecoveryTest, AFailedCheckOfAnAutomaticCallerStartsTheCoolDownFromItsEnd) {
    system_->script = {Elevation::Declined};
    // The prompt stays open for 40 seconds.
    system_->on_helper_start = [this] { system_->advance(seconds(40)); };
    const auto started = system_->now();
    const auto result = call(true);
    ASSERT_FALSE(result);
    EXPECT_TRUE(std::holds_alternative<CallError::RecoveryFailed>(result.error().kind));
    EXPECT_EQ(mark(), started + seconds(40) + kRecoveryCooldown);
}

TEST_F(CallWithRecoveryTest, CoolDownRows) {
    struct Row {
        const char* name;
        std::optional<std::chrono::seconds> mark_from_now;  // none: no mark
        bool automatic;
        bool check_runs;
        // The mark after the call, from the fake clock's now; none: no mark.
        std::optional<std::chrono::seconds> mark_after;
    };
    const Row rows[] = {
        {"running, automatic: one plain call", seconds(100), true, false, seconds(100)},
        {"exactly now counts as passed", seconds(0), true, true, kRecoveryCooldown},
        {"passed, automatic: a new mark", seconds(-5), true, true, kRecoveryCooldown},
        {"absent, automatic: a new mark", std::nullopt, true, true, kRecoveryCooldown},
        {"running, not automatic: cleared, never set", seconds(100), false, true, std::nullopt},
        {"passed, not automatic: cleared", seconds(-5), false, true, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        context_.recovery_cooldown->with([](auto& value) { value.reset(); });
        if (row.mark_from_now) {
            set_mark(system_->now() + *row.mark_from_now);
        }
        system_->script = {Elevation::Declined};
        const int starts_before = system_->helper_starts;
        runs_ = 0;
        const auto result = call(row.automatic);
        ASSERT_FALSE(result);
        EXPECT_EQ(system_->helper_starts - starts_before, row.check_runs ? 1 : 0);
        EXPECT_EQ(runs_, 1);
        if (row.check_runs) {
            EXPECT_TRUE(std::holds_alternative<CallError::RecoveryFailed>(result.error().kind));
        } else {
            EXPECT_EQ(result.error(),
                      (CallError{api::ApiError{api::ApiError::Network{"refused"}}}));
            system_->script.clear();
        }
        if (row.mark_after) {
            EXPECT_EQ(mark(), system_->now() + *row.mark_after);
        } else {
            EXPECT_EQ(mark(), std::nullopt);
        }
    }
}

TEST_F(CallWithRecoveryTest, ARestoringCheckRepeatsTheCallAndLeavesTheMark) {
    const auto result = call(true);
    ASSERT_FALSE(result);
    // The second run met a network error again: that error, not Offline, and no third run.
    EXPECT_EQ(result.error(), (CallError{api::ApiError{api::ApiError::Network{"refused"}}}));
    EXPECT_EQ(runs_, 2);
    EXPECT_EQ(mark(), std::nullopt);
    EXPECT_EQ(servers_of(kEthernet), std::nullopt);
}

TEST_F(CallWithRecoveryTest, NothingToRestoreIsOffline) {
    set_servers(kEthernet, "192.168.1.1");
    const auto result = call(true);
    ASSERT_FALSE(result);
    EXPECT_TRUE(std::holds_alternative<CallError::Offline>(result.error().kind));
    EXPECT_EQ(log_lines().size(), 1u);
}

// A check that stopped at a state.json it could not read showed no prompt: the first check once
// the file can be read puts the setting back.
TEST_F(CallWithRecoveryTest, ACheckThatCouldNotReadTheStateStartsNoCoolDown) {
    std::filesystem::create_symlink("state.json", data_dir_ / "state.json");
    const auto stopped = call(true);
    ASSERT_FALSE(stopped);
    EXPECT_EQ(
        stopped.error(),
        (CallError{CallError::RecoveryFailed{"خطای فایل: Too many levels of symbolic links"}}));
    EXPECT_EQ(system_->helper_starts, 0);
    EXPECT_EQ(mark(), std::nullopt);

    std::filesystem::remove(data_dir_ / "state.json");
    state::AppState connected;
    connected.connected = true;
    connected.applied = dns::AdapterDns{kEthernet.guid, "Ethernet", "192.168.1.1"};
    connected.servers = {kResolver1};
    write_state(connected);
    (void)call(true);
    EXPECT_EQ(system_->helper_starts, 1);
    EXPECT_EQ(servers_of(kEthernet), "192.168.1.1");
}

TEST_F(CallWithRecoveryTest, ACheckWhoseHelperCouldNotStartStartsNoCoolDown) {
    system_->script = {Elevation::FailsToStart};
    const auto stopped = call(true);
    ASSERT_FALSE(stopped);
    EXPECT_TRUE(std::holds_alternative<CallError::RecoveryFailed>(stopped.error().kind));
    EXPECT_EQ(mark(), std::nullopt);

    system_->script = {Elevation::RunsHelper};
    (void)call(true);
    EXPECT_EQ(servers_of(kEthernet), std::nullopt);
}

TEST_F(CallWithRecoveryTest, ABrokenCoolDownLockNeverFailsACall) {
    EXPECT_THROW(context_.recovery_cooldown->with([](auto&) { throw std::runtime_error("x"); }),
                 std::runtime_error);
    system_->script = {Elevation::Declined, Elevation::Declined};
    EXPECT_TRUE(std::holds_alternative<CallError::RecoveryFailed>(call(true).error().kind));
    EXPECT_TRUE(std::holds_alternative<CallError::RecoveryFailed>(call(false).error().kind));
    EXPECT_EQ(system_->helper_starts, 2);
}

}  // namespace
}  // namespace veldrix::commands
