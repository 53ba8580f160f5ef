// Every adapter's record has a place of its own in state.json: a connect under way, whatever
// becomes of it, never drops or rewrites the record of another adapter still on the service's
// servers, and a state.json of the version before, which kept such a record where the connect
// under way now stands, reads as that version's start read it.

#include <gtest/gtest.h>

#include <functional>

#include "command_fixture.h"
#include "connect_command.h"
#include "disconnect_command.h"
#include "elevated_dns_op.h"
#include "recovery_check.h"
#include "startup_reconcile.h"

namespace veldrix::commands {
namespace {

using testing::Elevation;
using testing::kEthernet;
using testing::kEthernetPrevious;
using testing::Killed;
using testing::kServiceList;
using testing::kWifi;
using testing::kWifiPrevious;
using testing::StandinCommandTest;

class AdapterRecordsTest : public StandinCommandTest {
protected:
    void SetUp() override {
        StandinCommandTest::SetUp();
        register_caller_address();
    }

    // Connected on Ethernet, then on Wi-Fi with Ethernet's restore declined: Ethernet keeps the
    // service's servers, and its record stands beside the connection on Wi-Fi.
    void keep_ethernets_record_beside_wifi() {
        ASSERT_NO_FATAL_FAILURE(connect_from_the_start());
        activate(kWifi);
        system_->script = {Elevation::RunsHelper, Elevation::Declined};
        ASSERT_TRUE(connect());
        ASSERT_EQ(servers_of(kEthernet), kServiceList);
        ASSERT_EQ(servers_of(kWifi), kServiceList);
    }

    // The next start, then a disconnect: each adapter back on its own setting, nothing recorded.
    void expect_start_and_disconnect_give_both_back() {
        reconcile_state(context_);
        const auto result = disconnect();
        ASSERT_TRUE(result) << result.error();
        EXPECT_EQ(servers_of(kEthernet), kEthernetPrevious);
        EXPECT_EQ(servers_of(kWifi), kWifiPrevious);
        const auto state = read_state();
        EXPECT_FALSE(state.applied);
        EXPECT_FALSE(state.pending_apply);
        EXPECT_TRUE(state.other_adapters.empty());
    }
};

TEST_F(AdapterRecordsTest, AConnectThatDoesNotGoThroughKeepsAnotherAdaptersRecord) {
    struct Step {
        const char* name;
        std::function<void()> run;
    };
    // From Ethernet's record kept beside the connection on Wi-Fi.
    const Step before[] = {
        {"connected on Wi-Fi", [] {}},
        {"a disconnect whose Ethernet restore is declined again",
         [&] {
             system_->script = {Elevation::RunsHelper, Elevation::Declined};
             const auto result = disconnect();
             ASSERT_FALSE(result);
             ASSERT_EQ(result.error(), kDnsChangeNeedsAdminText);
             ASSERT_EQ(servers_of(kWifi), kWifiPrevious);
         }},
        {"a recovery on Wi-Fi",
         [&] {
             ASSERT_FALSE(recover_dns_if_needed(app_, context_).failed);
             ASSERT_EQ(servers_of(kWifi), kWifiPrevious);
         }},
    };
    // Ways a later connect on Wi-Fi does not go through.
    const Step connects[] = {
        {"the prompt declined", [&] { system_->script = {Elevation::Declined}; }},
        {"the helper fails", [&] { system_->script = {Elevation::FailsWithoutText}; }},
        {"the network switches and the helper refuses",
         [&] {
             system_->on_helper_start = testing::first_call_only([&] { activate(kEthernet); });
         }},
        {"the wait for the helper fails before its change",
         [&] { system_->script = {Elevation::WaitFailsBeforeChange}; }},
        {"the wait for the helper fails after its change",
         [&] { system_->script = {Elevation::WaitFailsAfterChange}; }},
        {"the helper ends before its result",
         [&] { system_->on_helper_end = testing::end_helper_before_its_result; }},
        {"killed during the prompt", [&] { system_->on_helper_start = [] { throw Killed{}; }; }},
        {"killed while the helper runs",
         [&] { system_->on_helper_end = [](const auto&, std::uint32_t&) { throw Killed{}; }; }},
        {"killed with the helper, before its result",
         [&] {
             system_->on_helper_end = [](const auto& args, std::uint32_t& code) {
                 testing::end_helper_before_its_result(args, code);
                 throw Killed{};
             };
         }},
    };
    for (const auto& first : before) {
        for (const auto& then : connects) {
            SCOPED_TRACE(std::string(first.name) + ", then " + then.name);
            ASSERT_NO_FATAL_FAILURE(keep_ethernets_record_beside_wifi());
            ASSERT_NO_FATAL_FAILURE(first.run());
            then.run();
            run_until_killed([&] { return connect(); });
            ASSERT_EQ(servers_of(kEthernet), kServiceList);
            ASSERT_NO_FATAL_FAILURE(expect_start_and_disconnect_give_both_back());
        }
    }
}

// The version before kept another adapter's record in "pending_apply", beside the connection on
// the active adapter; its start read such a record as a killed connect that took effect unless the
// connected adapter was the active one. The same file reads the same way now, the record moving to
// a place of its own.
TEST_F(AdapterRecordsTest, AStateFileOfTheVersionBeforeReadsAsItsStartReadIt) {
    const std::string bytes = R"({
  "connected": true,
  "applied": {
    "guid": "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}",
    "friendly_name": "Wi-Fi",
    "name_servers": "10.0.0.1"
  },
  "servers": [
    "198.51.100.53",
    "198.51.100.54"
  ],
  "applied_at": "2026-01-02T03:04:05+00:00",
  "known_servers": [
    "198.51.100.53",
    "198.51.100.54"
  ],
  "pending_apply": {
    "snapshot": {
      "guid": "{6B29FC40-CA47-1067-B31D-00DD010662DA}",
      "friendly_name": "Ethernet",
      "name_servers": "192.168.1.1"
    },
    "servers": [
      "198.51.100.53",
      "198.51.100.54"
    ]
  }
})";
    const dns::AdapterDns wifi{kWifi.guid, "Wi-Fi", kWifiPrevious};
    const dns::AdapterDns ethernet{kEthernet.guid, "Ethernet", kEthernetPrevious};
    const std::vector<std::string> service{"198.51.100.53", "198.51.100.54"};
    struct Case {
        const dns::AdapterDns& active;
        const dns::AdapterDns& connected;  // what the start reads as the connection
        const dns::AdapterDns& other;
    };
    for (const auto& c : {Case{kWifi, wifi, ethernet}, Case{kEthernet, ethernet, wifi}}) {
        SCOPED_TRACE(c.active.friendly_name + " active");
        set_servers(kEthernet, kServiceList);
        set_servers(kWifi, kServiceList);
        activate(c.active);
        std::ofstream(data_dir_ / "state.json", std::ios::binary | std::ios::trunc) << bytes;

        reconcile_state(context_);
        const auto state = read_state();
        EXPECT_TRUE(state.connected);
        EXPECT_EQ(state.applied, c.connected);
        EXPECT_EQ(state.pending_apply, std::nullopt);
        EXPECT_EQ(state.other_adapters, (std::vector<state::PendingApply>{{c.other, service}}));

        ASSERT_TRUE(disconnect());
        EXPECT_EQ(servers_of(kEthernet), kEthernetPrevious);
        EXPECT_EQ(servers_of(kWifi), kWifiPrevious);
    }
}

}  // namespace
}  // namespace veldrix::commands
