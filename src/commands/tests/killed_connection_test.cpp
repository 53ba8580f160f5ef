// A program killed at one point of connect or disconnect: a hook of the fake machine ends the
// command there by throwing, which leaves the data folder and the adapters as a kill would. The
// next start (the start-up reconcile) and a disconnect must then give Ethernet its own setting
// back, exactly.

#include <gtest/gtest.h>

#include "command_fixture.h"
#include "connect_command.h"
#include "disconnect_command.h"
#include "elevation/elevation_client.h"
#include "elevation/helper_run_lock.h"
#include "recovery_check.h"
#include "startup_reconcile.h"
#include "state_commands.h"

namespace veldrix::commands {
namespace {

using testing::Elevation;
using testing::kEthernet;
using testing::kEthernetPrevious;
using testing::Killed;
using testing::kResolver1;
using testing::kResolver2;
using testing::kServiceList;
using testing::kWifi;
using testing::StandinCommandTest;

enum class KillPoint {
    BeforeTheHelper,
    AfterTheHelper,           // the helper's result written, not read
    HelperKilledAfterChange,  // the helper ended before its result; the program lives on
    HelperKilledThenProgram,
    BeforeTheSave,  // the result read and its files removed
    AfterTheSave,
};

const char* name_of(KillPoint point) {
    switch (point) {
        case KillPoint::BeforeTheHelper:
            return "before the helper";
        case KillPoint::AfterTheHelper:
            return "after the helper";
        case KillPoint::HelperKilledAfterChange:
            return "helper killed after its change";
        case KillPoint::HelperKilledThenProgram:
            return "helper killed, then the program";
        case KillPoint::BeforeTheSave:
            return "before the save";
        case KillPoint::AfterTheSave:
            return "after the save";
    }
    return "";
}

class KilledConnectionTest : public StandinCommandTest {
protected:
    void SetUp() override {
        StandinCommandTest::SetUp();
        register_caller_address();
    }

    // Arms the kill for the next command's first helper run (or its save).
    void kill_at(KillPoint point) {
        switch (point) {
            case KillPoint::BeforeTheHelper:
                system_->on_helper_start = [] { throw Killed{}; };
                break;
            case KillPoint::AfterTheHelper:
                system_->on_helper_end = [](const auto&, std::uint32_t&) { throw Killed{}; };
                break;
            case KillPoint::HelperKilledAfterChange:
                system_->on_helper_end = testing::end_helper_before_its_result;
                break;
            case KillPoint::HelperKilledThenProgram:
                system_->on_helper_end = [](const auto& args, std::uint32_t& code) {
                    testing::end_helper_before_its_result(args, code);
                    throw Killed{};
                };
                break;
            case KillPoint::BeforeTheSave:
                // The connect reads the clock for applied_at right before it saves.
                system_->on_wall_now = [] { throw Killed{}; };
                break;
            case KillPoint::AfterTheSave:
                break;
        }
    }

    // The next start: its reconcile never runs the helper, and leaves no exchange file behind.
    void start_again() {
        const int starts = system_->helper_starts;
        reconcile_state(context_);
        EXPECT_EQ(system_->helper_starts, starts);
        EXPECT_TRUE(exchange_files().empty());
        const auto state = read_state();
        EXPECT_FALSE(state.pending_apply);
        // state.json tells what the adapter carries.
        EXPECT_EQ(state.connected, servers_of(kEthernet) != kEthernetPrevious);
        EXPECT_EQ((*app_state_command(context_))["connected"], state.connected);
    }

    // A disconnect gives Ethernet its own setting back and leaves nothing connected.
    void expect_disconnect_gives_the_setting_back() {
        const auto result = disconnect();
        ASSERT_TRUE(result) << result.error();
        EXPECT_EQ(servers_of(kEthernet), kEthernetPrevious);
        const auto state = read_state();
        EXPECT_FALSE(state.connected);
        EXPECT_FALSE(state.applied);
        EXPECT_FALSE(state.pending_apply);
    }
};

TEST_F(KilledConnectionTest, AKilledConnectNeverLosesThePreviousSetting) {
    const KillPoint points[] = {
        KillPoint::BeforeTheHelper,         KillPoint::AfterTheHelper,
        KillPoint::HelperKilledAfterChange, KillPoint::HelperKilledThenProgram,
        KillPoint::BeforeTheSave,           KillPoint::AfterTheSave};
    // Connecting from the user's own setting, and again while already on the service's servers.
    for (const bool already_connected : {false, true}) {
        for (const auto point : points) {
            SCOPED_TRACE(std::string(name_of(point)) +
                         (already_connected ? ", already connected" : ""));
            set_servers(kEthernet, kEthernetPrevious);
            write_state(state::AppState{});
            if (already_connected) {
                ASSERT_TRUE(connect());
            }
            kill_at(point);
            run_until_killed([&] { return connect(); });
            start_again();
            expect_disconnect_gives_the_setting_back();
        }
    }
}

TEST_F(KilledConnectionTest, AKilledDisconnectNeverLosesThePreviousSetting) {
    const KillPoint points[] = {KillPoint::BeforeTheHelper, KillPoint::AfterTheHelper,
                                KillPoint::HelperKilledThenProgram};
    for (const auto point : points) {
        SCOPED_TRACE(name_of(point));
        set_servers(kEthernet, kEthernetPrevious);
        write_state(state::AppState{});
        ASSERT_TRUE(connect());
        kill_at(point);
        run_until_killed([&] { return disconnect(); });
        start_again();
        expect_disconnect_gives_the_setting_back();
    }
}

TEST_F(KilledConnectionTest, AConnectKilledBeforeItsHelperLeavesTheStateAsItWas) {
    set_servers(kEthernet, kEthernetPrevious);
    state::AppState before;
    before.known_servers = {"2001:db8::53"};
    write_state(before);
    kill_at(KillPoint::BeforeTheHelper);
    run_until_killed([&] { return connect(); });
    // What puts the adapter back is on the disk before the helper runs.
    const auto pending = read_state().pending_apply;
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->snapshot, (dns::AdapterDns{kEthernet.guid, "Ethernet", kEthernetPrevious}));
    EXPECT_EQ(pending->servers, (std::vector<std::string>{kResolver1, kResolver2}));
    start_again();
    // Only the known servers grew, by what the status named.
    before.known_servers.insert(before.known_servers.end(), {kResolver1, kResolver2});
    EXPECT_EQ(read_state(), before);
}

// Only the result of the request of the connect under way tells what that connect did; any other
// is older than state.json and goes unread. The record of the connect, if any, is settled by its
// adapter all the same.
TEST_F(KilledConnectionTest, AResultThatAnswersNoConnectUnderWayGoesUnread) {
    struct Case {
        const char* name;
        std::function<void(state::AppState&)> change;  // of what the killed connect saved
        bool request_gone;
        bool record_left;
    };
    const Case cases[] = {
        {"no record (a version that recorded nothing before its helper)",
         [](state::AppState& state) { state.pending_apply.reset(); }, false, false},
        {"no record, the request gone too",
         [](state::AppState& state) { state.pending_apply.reset(); }, true, false},
        {"a record without its request (the version before)",
         [](state::AppState& state) { state.pending_apply->request.reset(); }, false, true},
        {"a record of another request",
         [](state::AppState& state) { state.pending_apply->request = "op-" + uuid_v4() + ".json"; },
         false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        set_servers(kEthernet, kEthernetPrevious);
        write_state(state::AppState{});
        // The user's own setting, changed while the prompt was open: only the result knows it.
        system_->on_helper_start = [&] { set_servers(kEthernet, std::string("9.9.9.9")); };
        kill_at(KillPoint::AfterTheHelper);
        run_until_killed([&] { return connect(); });
        auto state = read_state();
        c.change(state);
        write_state(state);
        std::string result_name;
        for (const auto& name : exchange_files()) {
            if (c.request_gone && name.rfind("op-", 0) == 0) {
                std::filesystem::remove(data_dir_ / name);
            }
            if (name.rfind("result-", 0) == 0) {
                result_name = name;
            }
        }
        restart_log();

        reconcile_state(context_);
        EXPECT_TRUE(exchange_files().empty());
        EXPECT_EQ(log_lines(), std::vector<std::string>{"INFO a DNS helper's result that answers "
                                                        "no connect under way is removed unread: " +
                                                        result_name});
        EXPECT_EQ(read_state().connected, c.record_left);
        EXPECT_EQ(read_state().applied, c.record_left
                                            ? std::optional<dns::AdapterDns>(
                                                  {kEthernet.guid, "Ethernet", kEthernetPrevious})
                                            : std::nullopt);
        EXPECT_FALSE(read_state().pending_apply);
    }
}

TEST_F(KilledConnectionTest, AStartLeavesEverythingToAHelperThatStillRuns) {
    set_servers(kEthernet, kEthernetPrevious);
    write_state(state::AppState{});
    kill_at(KillPoint::AfterTheHelper);
    run_until_killed([&] { return connect(); });
    const auto bytes = state_bytes();
    const auto files = exchange_files();
    ASSERT_EQ(files.size(), 2u);
    {
        // The helper of the killed run, still running.
        const auto helper =
            elevation::HelperRunLock::take(data_dir_, elevation::HelperRunLock::Wait::No);
        ASSERT_TRUE(helper);
        restart_log();
        reconcile_state(context_);
        EXPECT_EQ(state_bytes(), bytes);
        EXPECT_EQ(exchange_files(), files);
        EXPECT_EQ(log_lines(), std::vector<std::string>{
                                   "INFO a DNS helper still runs: its record and files stay"});
    }
    // Once it has ended, the next start takes in what it reported.
    start_again();
    EXPECT_TRUE(read_state().connected);
    expect_disconnect_gives_the_setting_back();
}

TEST_F(KilledConnectionTest, LeftoverExchangeFilesThatTellNothingAreRemoved) {
    set_servers(kEthernet, kEthernetPrevious);
    write_state(state::AppState{});
    const auto bytes = state_bytes();
    // An unreadable request, a restore's result alone, and a failed apply with its result.
    std::ofstream(data_dir_ / "op-1.json") << "{";
    std::ofstream(data_dir_ / "result-2.json") << R"({"ok":true,"error":null,"snapshot":null})";
    auto failed = elevation::build_elevation_request(data_dir_, elevation::ElevationOp::Apply,
                                                     {kResolver1}, std::nullopt);
    std::ofstream(data_dir_ / "op-3.json") << elevation::request_file_text(failed).value();
    std::ofstream(failed.result_path) << R"({"ok":false,"error":"x","snapshot":null})";
    std::filesystem::create_directory(data_dir_ / "kept");
    start_again();
    EXPECT_EQ(state_bytes(), bytes);
    EXPECT_TRUE(std::filesystem::exists(data_dir_ / "kept"));
}

TEST_F(KilledConnectionTest, ARecordKeptThroughAnUnreadableAdapterIsWhatPutsItBack) {
    // What comes after a start that could not read the adapter (and so kept the record).
    enum class Next { ConnectThenDisconnect, Disconnect, Recovery };
    for (const auto next : {Next::ConnectThenDisconnect, Next::Disconnect, Next::Recovery}) {
        SCOPED_TRACE(static_cast<int>(next));
        set_servers(kEthernet, kEthernetPrevious);
        write_state(state::AppState{});
        kill_at(KillPoint::AfterTheHelper);
        run_until_killed([&] { return connect(); });
        network().get_dns_error = dns::DnsError::win32("the adapter is busy", 5);
        reconcile_state(context_);
        network().get_dns_error.reset();
        ASSERT_TRUE(read_state().pending_apply);
        ASSERT_EQ(servers_of(kEthernet), kServiceList);

        switch (next) {
            case Next::ConnectThenDisconnect:
                ASSERT_TRUE(connect());
                EXPECT_EQ(read_state().applied,
                          (dns::AdapterDns{kEthernet.guid, "Ethernet", kEthernetPrevious}));
                expect_disconnect_gives_the_setting_back();
                break;
            case Next::Disconnect:
                expect_disconnect_gives_the_setting_back();
                break;
            case Next::Recovery:
                EXPECT_FALSE(recover_dns_if_needed(app_, context_).failed);
                EXPECT_EQ(servers_of(kEthernet), kEthernetPrevious);
                EXPECT_FALSE(read_state().pending_apply);
                break;
        }
    }
}

TEST_F(KilledConnectionTest, ARecordForAnotherAdapterIsPutBackByDisconnectAndKeptByARecovery) {
    // A killed connect on Wi-Fi that a start could not settle, then Ethernet became active.
    const state::PendingApply wifi_record{{kWifi.guid, "Wi-Fi", "10.0.0.1"},
                                          {kResolver1, kResolver2}};
    for (const bool recovery : {false, true}) {
        SCOPED_TRACE(recovery ? "recovery" : "disconnect");
        set_servers(kEthernet, kEthernetPrevious);
        write_state(state::AppState{});
        ASSERT_TRUE(connect());
        auto state = read_state();
        state.pending_apply = wifi_record;
        write_state(state);
        set_servers(kWifi, kServiceList);

        if (!recovery) {
            // Both adapters go back, each to its own setting.
            ASSERT_TRUE(disconnect());
            EXPECT_EQ(servers_of(kEthernet), kEthernetPrevious);
            EXPECT_EQ(servers_of(kWifi), "10.0.0.1");
            EXPECT_EQ(read_state().pending_apply, std::nullopt);
            continue;
        }
        // The recovery mends the active adapter and keeps the other one's way back.
        (void)recover_dns_if_needed(app_, context_);
        EXPECT_EQ(servers_of(kEthernet), kEthernetPrevious);
        EXPECT_EQ(read_state().pending_apply, wifi_record);

        // The next start finds Wi-Fi on the service's servers and keeps its snapshot, and a
        // disconnect puts it back.
        reconcile_state(context_);
        EXPECT_EQ(read_state().applied, wifi_record.snapshot);
        ASSERT_TRUE(disconnect());
        EXPECT_EQ(servers_of(kWifi), "10.0.0.1");
        EXPECT_EQ(servers_of(kEthernet), kEthernetPrevious);
    }
}

TEST_F(KilledConnectionTest, AConnectWhoseHelperCouldNotBeAwaitedKeepsItsRecord) {
    for (const bool already_connected : {false, true}) {
        for (const auto answer :
             {Elevation::WaitFailsAfterChange, Elevation::WaitFailsBeforeChange}) {
            const bool changed = answer == Elevation::WaitFailsAfterChange;
            SCOPED_TRACE(std::string(changed ? "after" : "before") + " its change" +
                         (already_connected ? ", already connected" : ""));
            set_servers(kEthernet, kEthernetPrevious);
            write_state(state::AppState{});
            if (already_connected) {
                ASSERT_TRUE(connect());
            }
            system_->script = {answer};
            EXPECT_FALSE(connect());
            const auto pending = read_state().pending_apply;
            ASSERT_TRUE(pending);
            EXPECT_EQ(pending->snapshot,
                      (dns::AdapterDns{kEthernet.guid, "Ethernet", kEthernetPrevious}));
            // The helper still running ends its change after the program gave up on it.
            set_servers(kEthernet, kServiceList);
            start_again();
            expect_disconnect_gives_the_setting_back();
        }
    }
}

// The connect under way names its request, and the request its result: neither is read anywhere
// but in the data folder, whatever the names say.
TEST_F(KilledConnectionTest, ALeftoverRequestOrResultOutsideTheDataFolderIsNeverRead) {
    const auto outside = data_dir_.parent_path();
    const auto result_name = "result-" + uuid_v4() + ".json";
    const auto outside_request = "op-" + uuid_v4() + ".json";
    // Read, it would record this as the setting to put back.
    const auto result_bytes = elevation::serialize_elevation_result(
        {true, std::nullopt, dns::AdapterDns{kEthernet.guid, "Ethernet", "9.9.9.9"}});
    const auto request_naming = [&](const std::filesystem::path& result) {
        auto request = elevation::build_elevation_request(data_dir_, elevation::ElevationOp::Apply,
                                                          {kResolver1, kResolver2}, std::nullopt);
        request.result_path = result;
        return elevation::request_file_text(request).value();
    };
    struct Case {
        const char* name;
        std::string recorded_request;  // as state.json names it
        std::filesystem::path request;
        std::filesystem::path named_result;
        std::filesystem::path result;
    };
    const Case cases[] = {
        {"a result named up from the folder", "op-1.json", data_dir_ / "op-1.json",
         data_dir_ / ".." / result_name, outside / result_name},
        {"a result named outside", "op-1.json", data_dir_ / "op-1.json", outside / result_name,
         outside / result_name},
        {"a request named up from the folder", "op-in/../../" + outside_request,
         outside / outside_request, data_dir_ / result_name, data_dir_ / result_name},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        set_servers(kEthernet, kServiceList);
        state::AppState under_way;
        under_way.pending_apply =
            state::PendingApply{{kEthernet.guid, "Ethernet", kEthernetPrevious},
                                {kResolver1, kResolver2},
                                c.recorded_request};
        write_state(under_way);
        std::ofstream(c.request) << request_naming(c.named_result);
        std::ofstream(c.result, std::ios::binary) << result_bytes;

        std::filesystem::create_directory(data_dir_ / "op-in");

        reconcile_state(context_);
        std::filesystem::remove(data_dir_ / "op-in");
        EXPECT_EQ(read_state().applied, under_way.pending_apply->snapshot);
        EXPECT_TRUE(exchange_files().empty());
        if (c.request.parent_path() == outside) {
            EXPECT_TRUE(std::filesystem::exists(c.request));
            std::filesystem::remove(c.request);
        } else {
            EXPECT_EQ(read_file(c.result), result_bytes);
            std::filesystem::remove(c.result);
        }
    }
}

}  // namespace
}  // namespace veldrix::commands
