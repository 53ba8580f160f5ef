#include "connection_monitor.h"

#include <gtest/gtest.h>

#include "api/api_client.h"
#include "call_with_recovery.h"
#include "command_fixture.h"
#include "service_standin.h"

namespace veldrix::commands {
namespace {

using std::chrono::seconds;
using testing::kEthernet;
using testing::kResolver1;
using testing::kWifi;
using testing::StandinCommandTest;
using Names = std::vector<std::string>;

class ConnectionMonitorTest : public StandinCommandTest {
protected:
    void SetUp() override {
        StandinCommandTest::SetUp();
        std::ofstream(data_dir_ / "session.json") << R"({"id":1,"email":"a@b.c","full_name":"A"})";
        monitor_ = std::make_unique<ConnectionMonitor>(app_, context_);
    }

    // The caller's address as the service sees it; "changed" unless registered.
    void caller_at(const std::string& address, bool registered) {
        standin_->update_account([&](standin::Account& account) {
            account.client_ip = address;
            account.allowed_ips = {{1, registered ? address : "198.51.100.250"}};
        });
    }

    Names event_names() const {
        Names names;
        for (const auto& event : app_.events()) {
            names.push_back(event.name);
        }
        return names;
    }

    void store_snapshot_of(const dns::AdapterDns& adapter) {
        state::AppState state;
        state.connected = true;
        state.applied = dns::AdapterDns{adapter.guid, adapter.friendly_name, "10.0.0.1"};
        write_state(state);
    }

    std::unique_ptr<ConnectionMonitor> monitor_;
};

TEST_F(ConnectionMonitorTest, AChangedAddressIsReportedOnceFromTheSecondStatusOn) {
    caller_at("203.0.113.10", false);
    monitor_->check();
    EXPECT_TRUE(app_.events().empty());

    caller_at("203.0.113.11", false);
    monitor_->check();
    ASSERT_EQ(app_.events().size(), 1u);
    EXPECT_EQ(app_.events()[0].name, "ip-changed");
    EXPECT_EQ(app_.events()[0].payload, "203.0.113.11");
    const std::vector<std::pair<std::string, std::string>> notification = {
        {"Veldrix", "IP شما تغییر کرده است. برای ادامه، دوباره وصل شوید."}};
    EXPECT_EQ(app_.notifications(), notification);

    monitor_->check();
    EXPECT_EQ(app_.events().size(), 1u);
}

TEST_F(ConnectionMonitorTest, AChangeToARegisteredAddressIsNotReported) {
    caller_at("203.0.113.10", true);
    monitor_->check();
    caller_at("203.0.113.11", true);
    monitor_->check();
    // The new address is remembered: unregistering it later is no change of address.
    caller_at("203.0.113.11", false);
    monitor_->check();
    EXPECT_TRUE(app_.events().empty());
    EXPECT_TRUE(app_.notifications().empty());
}

TEST_F(ConnectionMonitorTest, AFailedStatusKeepsTheLastSuccessfulAddress) {
    caller_at("203.0.113.10", false);
    monitor_->check();
    standin::Fault unavailable;
    unavailable.action = standin::Fault::Action::Respond;
    unavailable.status = 503;
    unavailable.times = 1;
    standin_->set_fault(std::string(api::kStatusPath), unavailable);
    caller_at("203.0.113.11", false);
    monitor_->check();
    EXPECT_TRUE(app_.events().empty());
    monitor_->check();
    EXPECT_EQ(event_names(), Names{"ip-changed"});
}

TEST_F(ConnectionMonitorTest, AnAdapterChangeIsReportedOncePerChange) {
    store_snapshot_of(kEthernet);
    monitor_->check();
    EXPECT_TRUE(app_.events().empty());

    activate(kWifi);
    monitor_->check();
    monitor_->check();
    EXPECT_EQ(event_names(), Names{"adapter-changed"});

    activate(kEthernet);
    monitor_->check();
    activate(kWifi);
    monitor_->check();
    EXPECT_EQ(event_names(), (Names{"adapter-changed", "adapter-changed"}));

    // No snapshot any more (a disconnect) re-arms it too.
    write_state(state::AppState{});
    monitor_->check();
    store_snapshot_of(kEthernet);
    monitor_->check();
    EXPECT_EQ(event_names(), (Names{"adapter-changed", "adapter-changed", "adapter-changed"}));

    // No active adapter re-arms it as well.
    network().active_guid.reset();
    monitor_->check();
    activate(kWifi);
    monitor_->check();
    EXPECT_EQ(event_names().size(), 4u);
}

TEST_F(ConnectionMonitorTest, ASnapshotKeptWhileNotConnectedFollowsNoAdapter) {
    // As a recovery on another adapter leaves it: only that adapter's snapshot.
    state::AppState state;
    state.applied = dns::AdapterDns{kEthernet.guid, kEthernet.friendly_name, "10.0.0.1"};
    write_state(state);
    activate(kWifi);
    monitor_->check();
    EXPECT_TRUE(app_.events().empty());
}

TEST_F(ConnectionMonitorTest, ARejectedTokenEndsTheSessionOnce) {
    standin_->revoke_tokens();
    monitor_->check();
    EXPECT_EQ(event_names(), Names{"session-expired"});
    EXPECT_EQ(app_.events()[0].payload, nullptr);
    EXPECT_EQ(credentials_->token(), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(data_dir_ / "session.json"));
    const auto requests = requests_to(api::kStatusPath).size();
    monitor_->check();
    EXPECT_EQ(requests_to(api::kStatusPath).size(), requests);
    EXPECT_EQ(app_.events().size(), 1u);
}

TEST_F(ConnectionMonitorTest, WithoutSessionFileOrTokenNoStatusIsAsked) {
    std::filesystem::remove(data_dir_ / "session.json");
    monitor_->check();
    std::ofstream(data_dir_ / "session.json") << "{}";
    ASSERT_TRUE(credentials_->remove());
    monitor_->check();
    EXPECT_EQ(requests_to(api::kStatusPath).size(), 0u);
}

TEST_F(ConnectionMonitorTest, DuringTheCoolDownANetworkFailureRunsNoRecovery) {
    set_servers(kEthernet, kResolver1);
    context_.recovery_cooldown->with([this](auto& mark) { mark = system_->now() + seconds(600); });
    standin::Fault drop;
    drop.action = standin::Fault::Action::Drop;
    standin_->set_fault(std::string(api::kStatusPath), drop);
    monitor_->check();
    EXPECT_EQ(requests_to(api::kStatusPath).size(), 1u);
    EXPECT_EQ(system_->helper_starts, 0);
    EXPECT_TRUE(app_.events().empty());
    standin_->clear_faults();
}

TEST_F(ConnectionMonitorTest, RoundsGoOnWhileTheTokenStoreHoldsItsReads) {
    // Connected over 192.168.1.1, the keyring locked with its unlock prompt open, every endpoint
    // of the service dropped.
    connect_ethernet_over_its_own_setting();
    auto& store = hold_token_store();
    monitor_ = std::make_unique<ConnectionMonitor>(app_, context_);
    standin::Fault drop;
    drop.action = standin::Fault::Action::Drop;
    standin_->set_fault(std::string(standin::kEveryEndpoint), drop);

    // Without the token the round watches as it does without a sign-in: the outage puts
    // 192.168.1.1 back.
    ASSERT_TRUE(testing::returns_while_held(store, [&] { monitor_->check(); }));
    EXPECT_EQ(servers_of(kEthernet), "192.168.1.1");
    EXPECT_EQ(event_names(), Names{"connection-recovered"});

    // The next round comes, and waits on the read still held instead of starting another.
    ASSERT_TRUE(testing::returns_while_held(store, [&] { monitor_->check(); }));
    store.wait_for_calls(1);
    EXPECT_EQ(store.calls(), 1);
    EXPECT_EQ(requests_to(api::kStatusPath).size(), 0u);
    standin_->clear_faults();
}

struct StopMonitor {};

TEST_F(ConnectionMonitorTest, TicksKeepAFixedGridAndCatchUpAfterALongCheck) {
    // The first check meets a network error; its recovery check waits 150 s for the prompt.
    set_servers(kEthernet, kResolver1);
    standin::Fault drop;
    drop.action = standin::Fault::Action::Drop;
    drop.times = 1;
    standin_->set_fault(std::string(api::kStatusPath), drop);
    system_->on_helper_start = [this] { system_->advance(seconds(150)); };
    system_->on_sleep = [this](auto) {
        if (system_->sleeps.size() == 6) {
            throw StopMonitor{};
        }
    };
    const auto start = system_->now();
    EXPECT_THROW(run_connection_monitor(app_, context_), StopMonitor);

    ASSERT_EQ(system_->sleeps.size(), 6u);
    for (std::size_t i = 0; i < system_->sleeps.size(); ++i) {
        EXPECT_EQ(system_->sleeps[i].until, start + i * seconds(60)) << i;
    }
    // The ticks due at 60 s and 120 s ran at once after the long check, at 150 s.
    EXPECT_EQ(system_->sleeps[1].called_at, start + seconds(150));
    EXPECT_EQ(system_->sleeps[2].called_at, start + seconds(150));
    EXPECT_EQ(system_->sleeps[3].called_at, start + seconds(150));
    EXPECT_EQ(system_->sleeps[4].called_at, start + seconds(180));
    // Five checks; the first one's status failed, the recovery probed the status, and the status
    // was asked once more.
    EXPECT_EQ(requests_to(api::kStatusPath).size(), 7u);
    EXPECT_EQ(event_names(), Names{"connection-recovered"});
}

}  // namespace
}  // namespace veldrix::commands
