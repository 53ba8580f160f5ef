#include "connect_command.h"

#include <gtest/gtest.h>

#include "applied_at.h"
#include "command_fixture.h"
#include "ip_registration.h"
#include "service_client.h"
#include "service_standin.h"

namespace veldrix::commands {
namespace {

using testing::Elevation;
using testing::kEthernet;
using testing::kResolver1;
using testing::kResolver2;
using testing::kWifi;
using testing::StandinCommandTest;
using Texts = std::vector<std::string>;

// The error a connect returns when the elevation prompt is declined (Elevation::Declined in the
// script).
constexpr char kRefusal[] = "برای تغییر DNS ویندوز، اجازه ادمین لازم است.";

class ConnectCommandTest : public StandinCommandTest {
protected:
    void SetUp() override {
        StandinCommandTest::SetUp();
        // With the address registered, the default path makes no request to the connect endpoint.
        register_caller_address();
        // The extra 250 ms gives applied_at a fraction: 1,700,000,000 s is 2023-11-14T22:13:20
        // UTC, so the saved text is 22:13:20.250+00:00, the value connected_state expects.
        system_->wall = std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000) +
                                                              std::chrono::milliseconds(250));
    }

    // The state a successful connect should save: connected, the adapter with its previous
    // setting, the servers applied and the resolvers remembered so far, stamped with the fake wall
    // clock's text.
    state::AppState connected_state(std::optional<dns::AdapterDns> applied, Texts servers,
                                    Texts known) const {
        state::AppState state;
        state.connected = true;
        state.applied = std::move(applied);
        state.servers = std::move(servers);
        state.applied_at = "2023-11-14T22:13:20.250+00:00";
        state.known_servers = std::move(known);
        return state;
    }
};

TEST_F(ConnectCommandTest, AppliesTheServiceServersAndRecordsTheSnapshot) {
    const auto result = connect();
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(json::write_compact(*result),
              R"({"registered_ip":"203.0.113.10","replaced_ips":[],"message":""})");
    EXPECT_EQ(requests_to(api::kConnectPath).size(), 0u);
    EXPECT_EQ(system_->helper_starts, 1);
    EXPECT_EQ(servers_of(kEthernet), kResolver1 + "," + kResolver2);
    EXPECT_EQ(read_state(),
              connected_state(dns::AdapterDns{kEthernet.guid, "Ethernet", "192.168.1.1"},
                              {kResolver1, kResolver2}, {kResolver1, kResolver2}));
}

TEST_F(ConnectCommandTest, OnlyTheSecondaryNamedGivesOneServer) {
    // With the primary gone, only the secondary is applied and saved as the sole server.
    standin_->update_account([](standin::Account& account) { account.dns_primary.reset(); });
    ASSERT_TRUE(connect());
    EXPECT_EQ(servers_of(kEthernet), kResolver2);
    EXPECT_EQ(read_state().servers, Texts{kResolver2});
}

TEST_F(ConnectCommandTest, RefusalsBeforeTheLockTouchNeitherAdapterNorConnection) {
    struct Case {
        const char* name;
        std::function<void(standin::Account&)> change;
        std::string error;
    };
    const Case cases[] = {
        {"no subscription", [](standin::Account& a) { a.subscription.reset(); },
         kNoSubscriptionText},
        {"inactive subscription", [](standin::Account& a) { a.subscription->is_active = false; },
         kNoSubscriptionText},
        {"no service server",
         [](standin::Account& a) {
             // allowed_ips is cleared too, so a registration would be needed; the checks below
             // show none is sent, as the refusal comes first.
             a.dns_primary.reset();
             a.dns_secondary.reset();
             a.allowed_ips.clear();
         },
         "سرور DNS سرویس در دسترس نیست. کمی بعد دوباره تلاش کنید."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        standin_->reset();
        ASSERT_TRUE(credentials_->set(standin_->issue_token()));
        standin_->update_account(c.change);
        const auto result = connect();
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), c.error);
        EXPECT_EQ(requests_to(api::kConnectPath).size(), 0u);
        // Each refusal comes before any registration or helper start, so the state stays
        // disconnected and Ethernet keeps 192.168.1.1.
        EXPECT_EQ(system_->helper_starts, 0);
        EXPECT_FALSE(read_state().connected);
        EXPECT_EQ(servers_of(kEthernet), "192.168.1.1");
    }
    // The resolvers of the status were remembered all the same.
    EXPECT_EQ(read_state().known_servers, (Texts{kResolver1, kResolver2}));
}

TEST_F(ConnectCommandTest, ARejectedRegistrationShowsNoPrompt) {
    standin_->update_account([](standin::Account& account) { account.allowed_ips.clear(); });
    standin::Fault rejected;
    rejected.action = standin::Fault::Action::Respond;
    rejected.status = 401;
    rejected.body = R"({"detail":"Invalid token."})";
    // A 401 from the registration endpoint maps to kSessionExpired and ends the connect before any
    // prompt.
    standin_->set_fault(std::string(api::kConnectPath), rejected);
    const auto result = connect();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), kSessionExpired);
    EXPECT_EQ(system_->helper_starts, 0);
    EXPECT_FALSE(read_state().connected);
}

TEST_F(ConnectCommandTest, ARegistrationIsMadeWhenTheAddressIsNotRegistered) {
    // Clearing allowed_ips forces exactly one registration request, and the result reports the
    // registered address.
    standin_->update_account([](standin::Account& account) { account.allowed_ips.clear(); });
    const auto result = connect();
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(requests_to(api::kConnectPath).size(), 1u);
    EXPECT_EQ((*result)["registered_ip"], "203.0.113.10");
    EXPECT_TRUE(read_state().connected);
}

TEST_F(ConnectCommandTest, ADeclinedPromptFailsWithoutALogLine) {
    // A declined prompt returns kRefusal and writes nothing under the commands' log target.
    system_->script = {Elevation::Declined};
    const auto result = connect();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), kRefusal);
    EXPECT_TRUE(log_lines().empty());
    EXPECT_FALSE(read_state().connected);
}

TEST_F(ConnectCommandTest, AFailingHelperIsLoggedWithTheServers) {
    // The helper writes a result with no text, so the command falls back to the generic apply
    // failure text and logs it with the server list; the resolvers are remembered even though the
    // connect failed.
    system_->script = {Elevation::FailsWithoutText};
    const auto result = connect();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "اعمال DNS ناموفق بود.");
    EXPECT_EQ(log_lines(), Texts{"ERROR DNS apply failed for [\"198.51.100.53\", "
                                 "\"198.51.100.54\"]: اعمال DNS ناموفق بود."});
    EXPECT_FALSE(read_state().connected);
    EXPECT_EQ(read_state().known_servers, (Texts{kResolver1, kResolver2}));
}

// A stored snapshot is the adapter's previous setting only while the adapter still carries one of
// the service's servers; once it carries none, what it carries is the user's own.
TEST_F(ConnectCommandTest, OnTheSameAdapterTheStoredSnapshotStaysWhileTheServiceServersDo) {
    struct Case {
        const char* name;
        std::string ethernet;
        std::string recorded;
    };
    const Case cases[] = {
        {"still on a service server", "198.51.100.99", "10.0.0.1"},
        {"the user's own setting since", "9.9.9.9", "9.9.9.9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        state::AppState stored;
        stored.applied = dns::AdapterDns{kEthernet.guid, "Ethernet", "10.0.0.1"};
        stored.known_servers = {"198.51.100.99", kResolver2};
        write_state(stored);
        set_servers(kEthernet, c.ethernet);
        // The count is reset because helper starts accumulate across the loop's cases.
        system_->helper_starts = 0;
        ASSERT_TRUE(connect());
        EXPECT_EQ(system_->helper_starts, 1);
        // known_servers keeps its order and appends kResolver1 only; kResolver2 is already there
        // and is not repeated.
        EXPECT_EQ(
            read_state(),
            connected_state(dns::AdapterDns{kEthernet.guid, "Ethernet", c.recorded},
                            {kResolver1, kResolver2}, {"198.51.100.99", kResolver2, kResolver1}));
    }
}

TEST_F(ConnectCommandTest, OnAnotherAdapterTheOldOneIsPutBack) {
    // Ethernet is active since SetUp while the stored connection is on Wi-Fi. The connect succeeds
    // even when the second start is declined and Wi-Fi keeps the service's servers, so the first
    // start applies Ethernet and the second puts Wi-Fi back.
    for (const bool declined : {false, true}) {
        SCOPED_TRACE(declined ? "second prompt declined" : "second prompt accepted");
        state::AppState stored;
        stored.connected = true;
        stored.applied = dns::AdapterDns{kWifi.guid, "Wi-Fi", "10.0.0.1"};
        stored.servers = {kResolver1, kResolver2};
        write_state(stored);
        set_servers(kWifi, kResolver1 + "," + kResolver2);
        set_servers(kEthernet, "192.168.1.1");
        system_->helper_starts = 0;
        // The explicit RunsHelper makes Declined land on the second start, Wi-Fi's restore.
        system_->script = {Elevation::RunsHelper};
        if (declined) {
            system_->script.push_back(Elevation::Declined);
        }
        const auto result = connect();
        ASSERT_TRUE(result) << result.error();
        EXPECT_EQ(system_->helper_starts, 2);
        EXPECT_EQ(servers_of(kWifi), declined
                                         ? std::optional<std::string>(kResolver1 + "," + kResolver2)
                                         : std::optional<std::string>("10.0.0.1"));
        auto expected = connected_state(dns::AdapterDns{kEthernet.guid, "Ethernet", "192.168.1.1"},
                                        {kResolver1, kResolver2}, {kResolver1, kResolver2});
        if (declined) {
            // Wi-Fi keeps the service's servers: its record stays until it is put back.
            expected.other_adapters = {state::PendingApply{*stored.applied, stored.servers}};
        }
        EXPECT_EQ(read_state(), expected);
    }
}

TEST_F(ConnectCommandTest, AStateThatCannotBeSavedLeavesTheAdapterAlone) {
    // The previous setting cannot be recorded: the adapter is not changed.
    std::filesystem::create_directory(data_dir_ / "state.json");
    // A directory where state.json goes makes the save of the previous setting fail before any
    // helper start.
    const auto result = connect();
    ASSERT_FALSE(result);
    EXPECT_FALSE(result.error().empty());
    EXPECT_EQ(system_->helper_starts, 0);
    EXPECT_EQ(servers_of(kEthernet), "192.168.1.1");
}

TEST_F(ConnectCommandTest, AFailedSaveAfterTheApplyTakesTheServiceServersOffAgain) {
    // start_helper calls a copy of the hook, so clearing the member here is allowed; the second
    // start, which takes the servers off again, then runs without it.
    system_->on_helper_start = [this] {
        system_->on_helper_start = nullptr;
        std::filesystem::remove(data_dir_ / "state.json");
        // A non-empty directory now stands where the state file goes, so the save after the apply
        // cannot write it.
        std::filesystem::create_directories(data_dir_ / "state.json" / "in-the-way");
    };
    const auto result = connect();
    ASSERT_FALSE(result);
    EXPECT_FALSE(result.error().empty());
    EXPECT_EQ(system_->helper_starts, 2);
    EXPECT_EQ(servers_of(kEthernet), "192.168.1.1");
}

TEST_F(ConnectCommandTest, ServersTheHelperWouldRefuseFailWithoutAPrompt) {
    // None of the primaries is a bare address: a host name, an address with a port, a blank. Each
    // is refused before registration or prompt, and no pending_apply is recorded.
    const std::optional<std::string> cases[][2] = {
        {"dns.example", kResolver2},
        {kResolver1 + ":53", std::nullopt},
        {" ", std::nullopt},
    };
    for (const auto& [primary, secondary] : cases) {
        SCOPED_TRACE(primary.value_or("none"));
        standin_->update_account([&](standin::Account& account) {
            account.dns_primary = primary;
            account.dns_secondary = secondary;
            account.allowed_ips.clear();  // a registration would be needed
        });
        EXPECT_EQ(connect().error(),
                  "از سرورهای DNS سرویس نمی\u200cتوان استفاده کرد. کمی بعد دوباره تلاش کنید.");
        EXPECT_EQ(system_->helper_starts, 0);
        EXPECT_EQ(requests_to(api::kConnectPath).size(), 0u);
        EXPECT_FALSE(read_state().connected);
        EXPECT_FALSE(read_state().pending_apply);
        EXPECT_EQ(servers_of(kEthernet), "192.168.1.1");
    }
}

// 250 ms needs three digits (.250), 7500 µs six (.007500), 1 ns nine; a whole second drops the
// fraction. 48 days and 39 s after 2023-11-14 22:13:20 is 2024-01-01 22:13:59 (16 days to
// November's end, 31 in December, 1 in January).
TEST(AppliedAtText, WritesUtcWithTheShortestExactFraction) {
    using namespace std::chrono;
    const auto base = system_clock::time_point(seconds(1'700'000'000));
    struct Case {
        system_clock::duration after;
        const char* text;
    };
    const Case cases[] = {
        {seconds(0), "2023-11-14T22:13:20+00:00"},
        {milliseconds(250), "2023-11-14T22:13:20.250+00:00"},
        {microseconds(7500), "2023-11-14T22:13:20.007500+00:00"},
        {nanoseconds(1), "2023-11-14T22:13:20.000000001+00:00"},
        {hours(24 * 48) + seconds(39), "2024-01-01T22:13:59+00:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(applied_at_text(base + c.after), c.text);
    }
    // The clock's epoch prints with no fraction.
    EXPECT_EQ(applied_at_text(system_clock::time_point{}), "1970-01-01T00:00:00+00:00");
}

}  // namespace
}  // namespace veldrix::commands
