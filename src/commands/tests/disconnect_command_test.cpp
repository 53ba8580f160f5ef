/*
 * Tests for disconnect and two small state commands, all driven through the fixture's simulated
 * adapters and helper. Each test writes a state.json, sets what the adapters carry, and sometimes
 * scripts the helper's outcomes or hooks its start. It then calls disconnect and checks four
 * things: the adapters' servers, what state.json holds afterwards, how many times the helper
 * started, and the error text. A run that fails must leave behind what it could not undo, so that
 * a later disconnect finishes the job. The last tests check the JSON that app_state_command
 * returns and the one-shot recovery notice.
 */
#include "disconnect_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

#include "adapter_records.h"
#include "command_fixture.h"
#include "dns/dns_error.h"
#include "elevation/helper_launch.h"
#include "recovery_check.h"
#include "state_commands.h"

namespace veldrix::commands {
namespace {

using testing::CommandTest;
using testing::Elevation;
using testing::kEthernet;
using testing::kResolver1;
using testing::kResolver2;
using testing::kWifi;
using Texts = std::vector<std::string>;

// The error the command must return when a scripted prompt is declined; tests compare results with
// it byte for byte.
constexpr char kRefusal[] = "برای تغییر DNS ویندوز، اجازه ادمین لازم است.";

// stored_ holds the last state written by connect_ethernet, so a test can change one field,
// rewrite the file, and derive the expected state after a full disconnect.
class DisconnectCommandTest : public CommandTest {
protected:
    // Ethernet carries the service's resolvers over the snapshot `previous`.
    void connect_ethernet(std::optional<std::string> previous) {
        set_servers(kEthernet, kResolver1 + "," + kResolver2);
        stored_.connected = true;
        stored_.applied = dns::AdapterDns{kEthernet.guid, "Ethernet", std::move(previous)};
        stored_.servers = {kResolver1, kResolver2};
        stored_.applied_at = "2026-12-14T10:00:00+00:00";
        // known_servers deliberately holds an address that was never applied, showing that the
        // list is carried over whole rather than rebuilt from servers.
        stored_.known_servers = {kResolver1, kResolver2, "2001:db8::53"};
        write_state(stored_);
    }

    // After a complete disconnect, state.json is back to its defaults except known_servers, which
    // survives.
    state::AppState reset_state() const {
        state::AppState reset;
        reset.known_servers = stored_.known_servers;
        return reset;
    }

    state::AppState stored_;
};

TEST_F(DisconnectCommandTest, RestoresTheStoredSnapshotAndKeepsTheKnownServers) {
    // Covers a two-server snapshot and an automatic one (nullopt); in both cases restoring puts
    // exactly that value back on Ethernet.
    for (const auto& previous :
         {std::optional<std::string>("192.168.1.1, 192.168.1.2"), std::optional<std::string>()}) {
        SCOPED_TRACE(previous.value_or("automatic"));
        connect_ethernet(previous);
        // Reset on each pass because the counter lives in the shared fixture and would otherwise
        // add up across the loop.
        system_->helper_starts = 0;
        const auto result = disconnect();
        ASSERT_TRUE(result) << result.error();
        // On success the command yields JSON null.
        EXPECT_EQ(*result, nullptr);
        EXPECT_EQ(system_->helper_starts, 1);
        EXPECT_EQ(servers_of(kEthernet), previous);
        EXPECT_EQ(read_state(), reset_state());
    }
    EXPECT_TRUE(app_.events().empty());
    EXPECT_EQ(system_->flushes, 0);
}

// With nothing to restore and no service resolver on any adapter, disconnect only resets the state
// and never starts the helper. known_servers survives only if the file existed.
TEST_F(DisconnectCommandTest, WithoutSnapshotOrServiceServersNoPromptIsShown) {
    for (const bool file : {false, true}) {
        SCOPED_TRACE(file ? "connected without a snapshot" : "no state.json");
        if (file) {
            state::AppState stored;
            stored.connected = true;
            stored.known_servers = {"1.1.1.1"};
            write_state(stored);
        }
        const auto result = disconnect();
        ASSERT_TRUE(result) << result.error();
        EXPECT_EQ(system_->helper_starts, 0);
        state::AppState expected;
        if (file) {
            expected.known_servers = {"1.1.1.1"};
        }
        EXPECT_EQ(read_state(), expected);
    }
}

// The snapshot's "router" entry makes it unusable. While Wi-Fi still carries a service resolver,
// disconnect refuses, runs nothing and leaves state.json byte-identical.
TEST_F(DisconnectCommandTest, AnUnusableSnapshotStopsWhenTheActiveAdapterIsNotOnTheService) {
    state::AppState stored;
    stored.connected = true;
    stored.applied = dns::AdapterDns{kWifi.guid, "Wi-Fi", "10.0.0.1, router"};
    stored.servers = {kResolver1, kResolver2};
    write_state(stored);
    set_servers(kWifi, kResolver1);
    const auto before = state_bytes();
    const auto result = disconnect();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), kUnusableSnapshotText);
    EXPECT_EQ(system_->helper_starts, 0);
    EXPECT_EQ(state_bytes(), before);

    // Once Wi-Fi carries none of them, its setting is the user's: the record goes, nothing runs.
    set_servers(kWifi, "9.9.9.9");
    ASSERT_TRUE(disconnect());
    EXPECT_EQ(system_->helper_starts, 0);
    EXPECT_EQ(servers_of(kWifi), "9.9.9.9");
    EXPECT_EQ(read_state(), state::AppState{});
}

// Whatever state.json holds, disconnect does not report success while the active adapter keeps
// a service resolver: the resolvers are taken off as the recovery check would.
TEST_F(DisconnectCommandTest, TheServiceServersLeaveTheActiveAdapterWithoutAUsableSnapshot) {
    struct Case {
        const char* name;
        std::optional<dns::AdapterDns> applied;
        std::optional<std::string> wifi_after;  // what the Wi-Fi adapter carries afterwards
    };
    const Case cases[] = {
        {"no snapshot", std::nullopt, std::nullopt},
        {"an unusable snapshot", dns::AdapterDns{kEthernet.guid, "Ethernet", "router"},
         std::nullopt},
        {"the snapshot of another adapter", dns::AdapterDns{kWifi.guid, "Wi-Fi", "10.0.0.9"},
         "10.0.0.9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        set_servers(kEthernet, "192.168.1.1," + kResolver2);
        set_servers(kWifi, kResolver1);
        state::AppState stored;
        stored.connected = true;
        stored.applied = c.applied;
        write_state(stored);
        const auto result = disconnect();
        ASSERT_TRUE(result) << result.error();
        EXPECT_EQ(servers_of(kEthernet), "192.168.1.1");
        EXPECT_EQ(servers_of(kWifi), c.wifi_after ? c.wifi_after : kResolver1);
        EXPECT_EQ(read_state(), state::AppState{});
    }
}

TEST_F(DisconnectCommandTest, ADeclinedPromptChangesNothing) {
    for (const bool with_snapshot : {true, false}) {
        SCOPED_TRACE(with_snapshot ? "stored snapshot" : "no snapshot");
        connect_ethernet("192.168.1.1");
        if (!with_snapshot) {
            stored_.applied.reset();
            write_state(stored_);
        }
        const auto before = state_bytes();
        system_->script = {Elevation::Declined};
        const auto result = disconnect();
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), kRefusal);
        EXPECT_EQ(state_bytes(), before);
        EXPECT_EQ(servers_of(kEthernet), kResolver1 + "," + kResolver2);
    }
    EXPECT_TRUE(log_lines().empty());
}

// The way back never stops at one adapter: past a restore that fails it goes on to every other
// recorded adapter and to the active one, reports the first failure at the end and keeps the
// records of what it could not put back. A declined prompt ends it at once: the user said no.
TEST_F(DisconnectCommandTest, TheWayBackGoesOnPastAFailedRestoreButNotPastADeclinedPrompt) {
    const dns::AdapterDns lan{"{5D7A9C1E-3F20-4B68-8A4C-2E6F1B3D5A70}", "LAN", std::nullopt};
    network().add_adapter(lan.guid, lan.friendly_name, std::nullopt);
    const dns::AdapterDns wifi{kWifi.guid, "Wi-Fi", "10.0.0.9"};
    const dns::AdapterDns ethernet{kEthernet.guid, "Ethernet", "192.168.1.1"};
    const dns::AdapterDns lan_own{lan.guid, "LAN", "172.16.0.1"};
    const Texts service{kResolver1, kResolver2};
    const std::string failed = "بازگردانی DNS ناموفق بود.";
    // Builds the display text of a Win32-coded error, the form the helper's launch and wait
    // failures are expected to reach the user in.
    const auto text_of = [](const char* message, std::uint32_t code) {
        return dns::display_text(dns::DnsError::win32(message, code));
    };
    // Each script entry is consumed by one helper launch, in order. A declined prompt still counts
    // as a start. In "another adapter's restore fails", Wi-Fi runs, Ethernet fails and LAN still
    // runs: 3 starts, leaving only Ethernet recorded.
    struct Case {
        const char* name;
        bool wifi_connected;  // else Wi-Fi, active, has no record
        std::deque<Elevation> script;
        std::string error;
        int helper_starts;
        Texts left;  // the adapters still recorded
    };
    const Case cases[] = {
        {"the connected adapter's restore fails",
         true,
         {Elevation::FailsWithoutText},
         failed,
         3,
         {kWifi.guid}},
        {"another adapter's restore fails",
         true,
         {Elevation::RunsHelper, Elevation::FailsWithoutText},
         failed,
         3,
         {kEthernet.guid}},
        {"its helper cannot be awaited",
         true,
         {Elevation::RunsHelper, Elevation::WaitFailsBeforeChange},
         text_of(elevation::kHelperWaitFailedText, 6),
         3,
         {kEthernet.guid}},
        {"its helper cannot start",
         true,
         {Elevation::RunsHelper, Elevation::FailsToStart},
         text_of(elevation::kHelperStartFailedText, 5),
         3,
         {kEthernet.guid}},
        {"two fail: the first is told",
         true,
         {Elevation::FailsWithoutText, Elevation::RunsHelper, Elevation::FailsToStart},
         failed,
         3,
         {kWifi.guid, lan.guid}},
        {"a record fails, the active adapter without one is still cleaned",
         false,
         {Elevation::FailsWithoutText},
         failed,
         3,
         {kEthernet.guid}},
        {"a declined prompt ends it",
         true,
         {Elevation::RunsHelper, Elevation::Declined},
         kRefusal,
         2,
         {kEthernet.guid, lan.guid}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& adapter : {kWifi, kEthernet, lan}) {
            set_servers(adapter, kResolver1 + "," + kResolver2);
        }
        activate(kWifi);
        state::AppState stored;
        if (c.wifi_connected) {
            stored.connected = true;
            stored.applied = wifi;
            stored.servers = service;
        }
        stored.other_adapters = {{ethernet, service}, {lan_own, service}};
        write_state(stored);
        // The script and counter are reset per case because they persist in the fixture between
        // passes.
        system_->helper_starts = 0;
        system_->script = c.script;

        const auto result = disconnect();
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), c.error);
        EXPECT_EQ(system_->helper_starts, c.helper_starts);
        EXPECT_EQ(recorded_adapters(read_state()), c.left);
        // Connected stays true exactly when Wi-Fi's own record is among those still left, first in
        // the list.
        EXPECT_EQ(read_state().connected, c.left.front() == kWifi.guid);
        for (const auto& own : {wifi, ethernet, lan_own}) {
            const bool left = std::count(c.left.begin(), c.left.end(), own.guid) != 0;
            // Wi-Fi without a record has no snapshot, so once cleaned it carries nothing; every
            // other adapter gets its recorded servers back.
            const auto put_back =
                own.guid == kWifi.guid && !c.wifi_connected ? std::nullopt : own.name_servers;
            EXPECT_EQ(servers_of(own), left ? kResolver1 + "," + kResolver2 : put_back)
                << own.friendly_name;
        }

        // What was not put back, the next disconnect puts back.
        system_->script.clear();
        ASSERT_TRUE(disconnect());
        EXPECT_EQ(servers_of(ethernet), ethernet.name_servers);
        EXPECT_EQ(servers_of(lan), lan_own.name_servers);
        EXPECT_EQ(read_state(), state::AppState{});
    }
}

// The log line names the adapter by its friendly name, not its GUID, and the failed restore leaves
// state.json untouched.
TEST_F(DisconnectCommandTest, AFailingHelperIsLoggedWithTheAdaptersName) {
    connect_ethernet("192.168.1.1");
    const auto before = state_bytes();
    system_->script = {Elevation::FailsWithoutText};
    const auto result = disconnect();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "بازگردانی DNS ناموفق بود.");
    EXPECT_EQ(log_lines(),
              Texts{"ERROR DNS restore failed on Ethernet: بازگردانی DNS ناموفق بود."});
    EXPECT_EQ(state_bytes(), before);
}

TEST_F(DisconnectCommandTest, AFailedSaveIsReportedAfterTheRestore) {
    connect_ethernet("192.168.1.1");
    // While the helper runs, state.json turns into something that cannot be replaced.
    system_->on_helper_start = [this] {
        std::filesystem::remove(data_dir_ / "state.json");
        std::filesystem::create_directory(data_dir_ / "state.json");
    };
    const auto result = disconnect();
    ASSERT_FALSE(result);
    // The system's text, without the path of the user's profile.
    EXPECT_EQ(result.error(), "خطای فایل: Is a directory");
    EXPECT_EQ(servers_of(kEthernet), "192.168.1.1");
}

// The JSON keeps three keys: connected, the applied adapter's friendly name, and servers. It
// reports no connection whenever the connected flag is false, even though a snapshot is still
// kept.
TEST_F(DisconnectCommandTest, AppStateShowsWhatStateJsonSays) {
    EXPECT_EQ(app_state_command(context_)->dump(),
              R"({"connected":false,"applied_adapter":null,"servers":[]})");
    connect_ethernet("192.168.1.1");
    EXPECT_EQ(
        app_state_command(context_)->dump(),
        R"({"connected":true,"applied_adapter":"Ethernet","servers":["198.51.100.53","198.51.100.54"]})");
    // A snapshot kept for a later restore while not connected shows no connection.
    stored_.connected = false;
    write_state(stored_);
    EXPECT_EQ(app_state_command(context_)->dump(),
              R"({"connected":false,"applied_adapter":null,"servers":[]})");
    // app_state never waits for dns_lock.
    std::lock_guard held(*context_.dns_lock);
    EXPECT_TRUE(app_state_command(context_));
}

// The notice is consumed on read: null before any notice, the message object once, then null
// again.
TEST_F(DisconnectCommandTest, TakeRecoveryNoticeGivesTheNoticeOnce) {
    EXPECT_EQ(*take_recovery_notice_command(context_), nullptr);
    notify_recovered(app_, context_, "notice");
    EXPECT_EQ(*take_recovery_notice_command(context_), (nlohmann::json{{"message", "notice"}}));
    EXPECT_EQ(*take_recovery_notice_command(context_), nullptr);
}

// After a throwing access through recovery_notice, the stored notice is no longer delivered, and
// taking it yields null rather than an exception.
TEST_F(DisconnectCommandTest, TakeRecoveryNoticeReadsABrokenLockAsNone) {
    notify_recovered(app_, context_, "notice");
    EXPECT_THROW(context_.recovery_notice->with([](auto&) { throw std::runtime_error("x"); }),
                 std::runtime_error);
    EXPECT_EQ(*take_recovery_notice_command(context_), nullptr);
}

}  // namespace
}  // namespace veldrix::commands
