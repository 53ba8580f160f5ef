// The user's own DNS setting always comes back: a state.json that could not be read is never
// saved over, a record older than the user's own change never overwrites it, every adapter left on
// the service's servers keeps its record until it is back, and a recovery check never undoes a
// connect that finished while it waited.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include "api/api_client.h"
#include "command_fixture.h"
#include "connect_command.h"
#include "connection_monitor.h"
#include "disconnect_command.h"
#include "elevation/helper_run_lock.h"
#include "known_servers.h"
#include "recovery_check.h"
#include "startup_reconcile.h"
#include "state_commands.h"

namespace veldrix::commands {
namespace {

namespace fs = std::filesystem;

using testing::Elevation;
using testing::kEthernet;
using testing::kEthernetPrevious;
using testing::Killed;
using testing::kServiceList;
using testing::kWifi;
using testing::kWifiPrevious;
using testing::StandinCommandTest;

constexpr char kUsersOwn[] = "9.9.9.9";

class UsersOwnSettingTest : public StandinCommandTest {
protected:
    void SetUp() override {
        StandinCommandTest::SetUp();
        register_caller_address();
        set_servers(kWifi, kWifiPrevious);
    }

    // state.json as a file that is there but cannot be read (a link to itself), and back.
    void make_state_unreadable() {
        fs::rename(data_dir_ / "state.json", data_dir_ / "state.json.real");
        fs::create_symlink("state.json", data_dir_ / "state.json");
    }
    bool state_still_unreadable() const { return fs::is_symlink(data_dir_ / "state.json"); }
    void make_state_readable() {
        fs::remove(data_dir_ / "state.json");
        fs::rename(data_dir_ / "state.json.real", data_dir_ / "state.json");
    }
};

TEST_F(UsersOwnSettingTest, AStateFileThatCannotBeReadIsNeverSavedOver) {
    struct Case {
        const char* name;
        std::function<void()> run;
        bool fails_with_file_error;
    };
    RecoveryOutcome recovery;
    ConnectionMonitor monitor(app_, context_);
    const Case cases[] = {
        {"the status refresh remembers servers",
         [&] { remember_known_servers(context_, {"198.51.100.77"}); }, false},
        {"connect", [&] { ASSERT_FALSE(connect()); }, true},
        {"disconnect", [&] { ASSERT_FALSE(disconnect()); }, true},
        {"app_state", [&] { ASSERT_FALSE(app_state_command(context_)); }, true},
        {"the recovery check", [&] { recovery = recover_dns_if_needed(app_, context_); }, true},
        {"the start-up reconcile", [&] { reconcile_state(context_); }, false},
        {"the monitor", [&] { monitor.check(); }, false},
    };
    ASSERT_TRUE(connect());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        make_state_unreadable();
        const int starts = system_->helper_starts;
        c.run();
        EXPECT_TRUE(state_still_unreadable());
        EXPECT_EQ(system_->helper_starts, starts) << "no prompt, no helper";
        EXPECT_EQ(servers_of(kEthernet), kServiceList);
        make_state_readable();
    }
    EXPECT_TRUE(recovery.failed);
    EXPECT_EQ(recovery.text, "خطای فایل: Too many levels of symbolic links");

    // Once it can be read again, the record it always held puts the setting back.
    ASSERT_TRUE(disconnect());
    EXPECT_EQ(servers_of(kEthernet), kEthernetPrevious);
}

// A record counts only while its adapter still carries the service's servers: once the user set
// their own DNS there, a later connect records that, and every way back gives it back. Where the
// helper reports what it found on the adapter, it may hide a record taken for the user's: not when
// the user chose automatic (the helper's "nothing to tell"), nor when its result is lost.
TEST_F(UsersOwnSettingTest, ARecordOlderThanTheUsersOwnChangeNeverOverwritesIt) {
    const std::optional<std::string> automatic;
    const std::optional<std::string> users_own = kUsersOwn;
    struct Case {
        const char* name;
        std::function<void()> after_connect;  // from connected on Ethernet
        const std::optional<std::string>& own;
        std::function<void()> then;  // once the user set their own DNS on Ethernet
    };
    const auto connect_whose_helper_ends_before_its_result = [&](bool program_killed) {
        system_->on_helper_end = [program_killed](const auto& args, std::uint32_t& code) {
            testing::end_helper_before_its_result(args, code);
            if (program_killed) {
                throw Killed{};
            }
        };
        run_until_killed([&] { return connect(); });
        ASSERT_EQ(servers_of(kEthernet), kServiceList);
        reconcile_state(context_);
        ASSERT_TRUE(disconnect());
    };
    const Case cases[] = {
        {"ended while connected, then connect and disconnect", [] {}, users_own,
         [&] {
             reconcile_state(context_);
             ASSERT_TRUE(connect());
             ASSERT_TRUE(disconnect());
         }},
        {"ended while connected, set to automatic, then connect and disconnect", [] {}, automatic,
         [&] {
             reconcile_state(context_);
             ASSERT_TRUE(connect());
             ASSERT_TRUE(disconnect());
         }},
        {"ended while connected, then disconnect", [] {}, users_own,
         [&] { ASSERT_TRUE(disconnect()); }},
        {"a disconnect killed after its helper, then connect and disconnect",
         [&] {
             system_->on_helper_end = [](const auto&, std::uint32_t&) { throw Killed{}; };
             run_until_killed([&] { return disconnect(); });
             ASSERT_EQ(servers_of(kEthernet), kEthernetPrevious);
         },
         users_own,
         [&] {
             ASSERT_TRUE(connect());
             ASSERT_TRUE(disconnect());
         }},
        {"a connect on Wi-Fi", [] {}, users_own,
         [&] {
             activate(kWifi);
             ASSERT_TRUE(connect());
         }},
        {"a connect whose helper ends before its result, a start and a disconnect", [] {},
         users_own, [&] { connect_whose_helper_ends_before_its_result(false); }},
        {"the same with the program killed", [] {}, users_own,
         [&] { connect_whose_helper_ends_before_its_result(true); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(connect_from_the_start());
        c.after_connect();
        set_servers(kEthernet, c.own);
        c.then();
        EXPECT_EQ(servers_of(kEthernet), c.own);
    }
}

// A helper's result that nobody read is taken in only for the request of the connect under way:
// one left behind by an older connect never overwrites a setting the user made since.
TEST_F(UsersOwnSettingTest, AResultOfAnOlderConnectNeverOverwritesANewerSetting) {
    struct Case {
        const char* name;
        std::function<void()> leave_a_result;  // from Ethernet on its own setting, nothing recorded
    };
    const Case cases[] = {
        {"its removal failed",
         [&] {
             std::vector<std::pair<fs::path, std::string>> files;
             system_->on_helper_end = [&](const elevation::HelperArgs& args, std::uint32_t&) {
                 const auto request = elevation::read_exchange_file(args.request_path).value();
                 const auto result =
                     elevation::parse_elevation_request(request).value().result_path;
                 files = {{args.request_path, request},
                          {result, elevation::read_exchange_file(result).value()}};
             };
             const auto connected = connect();
             system_->on_helper_end = nullptr;
             ASSERT_TRUE(connected);
             for (const auto& [path, bytes] : files) {
                 std::ofstream(path, std::ios::binary) << bytes;
             }
             ASSERT_TRUE(disconnect());
         }},
        {"left while the start found the helper's lock held",
         [&] {
             system_->on_helper_end = [](const auto&, std::uint32_t&) { throw Killed{}; };
             run_until_killed([&] { return connect(); });
             {
                 const auto helper =
                     elevation::HelperRunLock::take(data_dir_, elevation::HelperRunLock::Wait::No);
                 ASSERT_TRUE(helper);
                 reconcile_state(context_);
             }
             ASSERT_TRUE(disconnect());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        set_servers(kEthernet, kEthernetPrevious);
        write_state(state::AppState{});
        ASSERT_NO_FATAL_FAILURE(c.leave_a_result());
        ASSERT_EQ(servers_of(kEthernet), kEthernetPrevious);
        ASSERT_EQ(exchange_files().size(), 2u);

        set_servers(kEthernet, std::string(kUsersOwn));
        ASSERT_TRUE(connect());
        reconcile_state(context_);
        EXPECT_TRUE(exchange_files().empty());
        ASSERT_TRUE(disconnect());
        EXPECT_EQ(servers_of(kEthernet), kUsersOwn);
    }
}

// Connected on Ethernet, then a connect on Wi-Fi that does not get to put Ethernet back: Ethernet's
// record stays until it is, and a disconnect after the next start gives both adapters theirs.
TEST_F(UsersOwnSettingTest, EveryAdapterOnTheServiceKeepsItsRecordUntilItIsBack) {
    struct Case {
        const char* name;
        std::function<void()> arm;
    };
    const Case cases[] = {
        {"killed after Wi-Fi's helper, its result unread",
         [&] { system_->on_helper_end = [](const auto&, std::uint32_t&) { throw Killed{}; }; }},
        {"killed during Ethernet's restore prompt",
         [&] {
             system_->on_helper_start = [&] {
                 if (system_->helper_starts == 2) {
                     throw Killed{};
                 }
             };
         }},
        {"Ethernet's restore prompt declined",
         [&] {
             system_->script = {Elevation::RunsHelper, Elevation::Declined};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(connect_from_the_start());
        activate(kWifi);
        system_->helper_starts = 0;
        c.arm();
        run_until_killed([&] { return connect(); });
        ASSERT_EQ(servers_of(kEthernet), kServiceList);
        ASSERT_EQ(servers_of(kWifi), kServiceList);

        reconcile_state(context_);
        EXPECT_TRUE(read_state().connected);
        const auto result = disconnect();
        ASSERT_TRUE(result) << result.error();
        EXPECT_EQ(servers_of(kEthernet), kEthernetPrevious);
        EXPECT_EQ(servers_of(kWifi), kWifiPrevious);
        EXPECT_EQ(read_state().applied, std::nullopt);
        EXPECT_EQ(read_state().pending_apply, std::nullopt);
    }
}

// The adapter is chosen once, before the prompt: the helper changes only that adapter, and only
// while it is still the active one; a setting the user made while the prompt was open is recorded.
TEST_F(UsersOwnSettingTest, TheAdapterRecordedBeforeThePromptIsTheOneChanged) {
    // The network switches to Wi-Fi while the prompt is open: nothing changes anywhere.
    system_->on_helper_start = [&] { activate(kWifi); };
    const auto switched = connect();
    system_->on_helper_start = nullptr;
    ASSERT_FALSE(switched);
    EXPECT_EQ(switched.error(), "شبکه در حین تغییر DNS عوض شد. دوباره تلاش کنید.");
    EXPECT_EQ(servers_of(kEthernet), kEthernetPrevious);
    EXPECT_EQ(servers_of(kWifi), kWifiPrevious);
    EXPECT_EQ(read_state().pending_apply, std::nullopt);
    EXPECT_FALSE(read_state().connected);

    // The user changes Ethernet's own DNS while the prompt is open: that is what comes back.
    activate(kEthernet);
    system_->on_helper_start = [&] { set_servers(kEthernet, std::string(kUsersOwn)); };
    ASSERT_TRUE(connect());
    system_->on_helper_start = nullptr;
    EXPECT_EQ(read_state().applied->name_servers, kUsersOwn);
    ASSERT_TRUE(disconnect());
    EXPECT_EQ(servers_of(kEthernet), kUsersOwn);
}

// A network error met while connect's prompt is open: the recovery check it starts waits for the
// prompt, and then must not take off what the connect just set while the service answers.
TEST_F(UsersOwnSettingTest, ARecoveryNeverUndoesAConnectThatFinishedWhileItWaited) {
    for (const bool service_answers : {true, false}) {
        SCOPED_TRACE(service_answers ? "the service answers" : "the service is out of reach");
        set_servers(kEthernet, kEthernetPrevious);
        write_state(state::AppState{});
        const auto events_before = app_.events().size();
        std::thread check;
        RecoveryOutcome outcome;
        // Only the connect's prompt: the check's own restore, which may start before the hook
        // is cleared, starts no second check.
        system_->on_helper_start = testing::first_call_only([&] {
            if (!service_answers) {
                standin_.reset();
            }
            check = std::thread([&] { outcome = recover_dns_if_needed(app_, context_); });
            // Time for the check to read state.json and queue up on dns_lock.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        });
        const auto connected = connect();
        check.join();
        system_->on_helper_start = nullptr;
        ASSERT_TRUE(connected) << connected.error();
        if (service_answers) {
            EXPECT_EQ(servers_of(kEthernet), kServiceList);
            EXPECT_TRUE(read_state().connected);
            EXPECT_EQ(outcome.text, std::nullopt);
            EXPECT_EQ(app_.events().size(), events_before);
        } else {
            EXPECT_EQ(servers_of(kEthernet), kEthernetPrevious);
            EXPECT_FALSE(read_state().connected);
        }
    }
}

// Signed out while connected: the monitor still watches, and an outage puts the setting back.
TEST_F(UsersOwnSettingTest, SignedOutWhileConnectedAnOutageStillPutsTheSettingBack) {
    ASSERT_TRUE(connect());
    ASSERT_TRUE(credentials_->remove());
    ConnectionMonitor monitor(app_, context_);
    monitor.check();
    EXPECT_EQ(servers_of(kEthernet), kServiceList) << "the service answers: nothing to mend";
    EXPECT_EQ(requests_to(api::kPingPath).size(), 1u);

    use_service(testing::kUnreachableBase);
    ConnectionMonitor offline(app_, context_);
    offline.check();
    EXPECT_EQ(servers_of(kEthernet), kEthernetPrevious);
    ASSERT_FALSE(app_.events().empty());
    EXPECT_EQ(app_.events().back().name, "connection-recovered");

    // Not connected and signed out: nothing to watch.
    const int starts = system_->helper_starts;
    offline.check();
    EXPECT_EQ(system_->helper_starts, starts);
}

// Signed out and not connected, back on an adapter still on the service's servers whose record a
// start, a recovery or a declined restore kept: an outage puts its setting back all the same.
TEST_F(UsersOwnSettingTest, SignedOutBackOnAnAdapterWhoseRecordWasKeptAnOutagePutsItBack) {
    const auto connect_on_wifi_keeping_ethernets_record = [&] {
        activate(kWifi);
        system_->script = {Elevation::RunsHelper, Elevation::Declined};
        ASSERT_TRUE(connect());
    };
    struct Case {
        const char* name;
        std::function<void()> keep_ethernets_record;  // from connected on Ethernet
    };
    const Case cases[] = {
        {"a start on Wi-Fi",
         [&] {
             activate(kWifi);
             reconcile_state(context_);
         }},
        {"a recovery on Wi-Fi",
         [&] {
             ASSERT_NO_FATAL_FAILURE(connect_on_wifi_keeping_ethernets_record());
             ASSERT_FALSE(recover_dns_if_needed(app_, context_).failed);
         }},
        {"a disconnect whose restore of Ethernet was declined",
         [&] {
             ASSERT_NO_FATAL_FAILURE(connect_on_wifi_keeping_ethernets_record());
             system_->script = {Elevation::RunsHelper, Elevation::Declined};
             ASSERT_FALSE(disconnect());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        use_service(standin_->base_url());
        ASSERT_TRUE(credentials_->set(standin_->issue_token()));
        ASSERT_NO_FATAL_FAILURE(connect_from_the_start());
        ASSERT_NO_FATAL_FAILURE(c.keep_ethernets_record());
        ASSERT_FALSE(read_state().connected);
        activate(kEthernet);
        ASSERT_EQ(servers_of(kEthernet), kServiceList);

        ASSERT_TRUE(credentials_->remove());
        use_service(testing::kUnreachableBase);
        const auto events_before = app_.events().size();
        ConnectionMonitor(app_, context_).check();
        EXPECT_EQ(servers_of(kEthernet), kEthernetPrevious);
        const auto events = app_.events();
        EXPECT_EQ(events.size(), events_before + 1);
        EXPECT_EQ(events.empty() ? "" : events.back().name, "connection-recovered");
    }
}

}  // namespace
}  // namespace veldrix::commands
