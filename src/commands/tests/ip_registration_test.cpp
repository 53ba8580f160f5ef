#include "ip_registration.h"

#include <gtest/gtest.h>

#include "command_fixture.h"
#include "service_client.h"
#include "service_standin.h"

namespace veldrix::commands {
namespace {

using testing::kEthernet;
using testing::kResolver1;
using testing::StandinCommandTest;
using Texts = std::vector<std::string>;

constexpr char kClientIp[] = "203.0.113.10";

// Registration against the local stand-in, which records every request.
class IpRegistrationTest : public StandinCommandTest {
protected:
    static api::StatusResponse status_with(api::IpState state, bool subscribed = true,
                                           bool active = true) {
        api::StatusResponse status;
        status.client_ip = kClientIp;
        status.ip_state = state;
        if (subscribed) {
            api::Subscription subscription;
            subscription.is_active = active;
            status.subscription = subscription;
        }
        return status;
    }
};

TEST_F(IpRegistrationTest, DecisionTable) {
    using api::IpState;
    struct Row {
        const char* name;
        std::optional<std::string> ip;
        Texts previous_ips;
        api::StatusResponse status;
        std::optional<std::string> body;  // the request's exact body; none: no request
        std::optional<std::string> error;
    };
    const Row rows[] = {
        {"no ip, match", std::nullopt, {}, status_with(IpState::Match), std::nullopt, std::nullopt},
        {"the same ip in blanks, match",
         std::string(" 203.0.113.10\t"),
         {},
         status_with(IpState::Match),
         std::nullopt,
         std::nullopt},
        {"another ip, match",
         std::string("203.0.113.20"),
         {},
         status_with(IpState::Match),
         R"({"ip":"203.0.113.20"})",
         std::nullopt},
        // The stand-in refuses it, as the service would.
        {"another ip in blanks, sent as given",
         std::string(" 203.0.113.20 "),
         {},
         status_with(IpState::Match),
         R"({"ip":" 203.0.113.20 "})",
         "آدرس IP معتبر نیست."},
        {"the empty text",
         std::string(),
         {},
         status_with(IpState::Match),
         R"({"ip":""})",
         std::nullopt},
        {"changed", std::nullopt, {}, status_with(IpState::Changed), "{}", std::nullopt},
        {"unregistered, previous ips",
         std::nullopt,
         {"198.51.100.9"},
         status_with(IpState::Unregistered),
         R"({"previous_ips":["198.51.100.9"]})",
         std::nullopt},
        {"no_subscription with an active one",
         std::nullopt,
         {},
         status_with(IpState::NoSubscription),
         "{}",
         std::nullopt},
        {"ipv6", std::nullopt, {}, status_with(IpState::Ipv6), "{}", std::nullopt},
        {"no subscription",
         std::string("203.0.113.20"),
         {},
         status_with(IpState::Changed, false),
         std::nullopt,
         kNoSubscriptionText},
        {"an inactive subscription",
         std::nullopt,
         {},
         status_with(IpState::Match, true, false),
         std::nullopt,
         kNoSubscriptionText},
    };
    const auto client = api_client(context_).value();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        standin_->clear_requests();
        const auto result =
            register_public_ip(app_, context_, client, row.status, row.ip, row.previous_ips, false);
        const auto sent = requests_to(api::kConnectPath);
        if (row.error) {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error(), *row.error);
        } else {
            ASSERT_TRUE(result) << result.error();
        }
        if (!row.body) {
            EXPECT_TRUE(sent.empty());
            if (!row.error) {
                EXPECT_EQ(*result, (ConnectResult{kClientIp, {}, {}}));
            }
            continue;
        }
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].body, *row.body);
        EXPECT_EQ(sent[0].method, "POST");
    }
}

TEST_F(IpRegistrationTest, TheAnswerIsPassedOnUnchanged) {
    standin_->update_account([](standin::Account& account) {
        account.allowed_ips = {{1, "198.51.100.7"}, {2, "198.51.100.8"}};
        account.subscription->max_ips = 2;
    });
    const auto client = api_client(context_).value();
    const auto result =
        register_public_ip(app_, context_, client, status_with(api::IpState::Changed), std::nullopt,
                           {"198.51.100.8"}, false);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->registered_ip, kClientIp);
    EXPECT_EQ(result->replaced_ips, Texts{"198.51.100.8"});
    EXPECT_FALSE(result->message.empty());
    EXPECT_EQ(json::write_compact(to_json_value(*result)),
              R"({"registered_ip":"203.0.113.10","replaced_ips":["198.51.100.8"],"message":)" +
                  json::write_compact(result->message) + "}");
}

TEST_F(IpRegistrationTest, ARejectedTokenSignsOut) {
    std::ofstream(data_dir_ / "session.json") << "{}";
    standin_->revoke_tokens();
    const auto client = api_client(context_).value();
    const auto result = register_public_ip(
        app_, context_, client, status_with(api::IpState::Changed), std::nullopt, {}, false);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), kSessionExpired);
    EXPECT_EQ(credentials_->token(), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(data_dir_ / "session.json"));
}

TEST_F(IpRegistrationTest, ANetworkErrorRestoresTheDnsAndSendsOnceMore) {
    set_servers(kEthernet, kResolver1);
    standin::Fault drop;
    drop.action = standin::Fault::Action::Drop;
    drop.times = 1;
    standin_->set_fault(std::string(api::kConnectPath), drop);
    const auto client = api_client(context_).value();
    const auto result =
        register_public_ip(app_, context_, client, status_with(api::IpState::Changed),
                           std::string("203.0.113.20"), {}, false);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->registered_ip, "203.0.113.20");
    EXPECT_EQ(servers_of(kEthernet), std::nullopt);
    const auto sent = requests_to(api::kConnectPath);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].body, sent[1].body);
    EXPECT_EQ(app_.events().size(), 1u);
}

TEST_F(IpRegistrationTest, RegisterIpRemembersTheResolversAndLeavesTheConnectionFields) {
    state::AppState stored;
    stored.connected = true;
    stored.applied = dns::AdapterDns{kEthernet.guid, "Ethernet", "192.168.1.1"};
    stored.servers = {kResolver1};
    stored.applied_at = "2026-12-14T10:00:00+00:00";
    write_state(stored);
    standin_->update_account([](standin::Account& account) {
        account.dns_primary = "198.51.100.60";
        account.dns_secondary = "not an address";
    });
    const auto result = register_ip_command(app_, context_, std::nullopt, {});
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ((*result)["registered_ip"], kClientIp);
    auto expected = stored;
    expected.known_servers = {"198.51.100.60"};
    EXPECT_EQ(read_state(), expected);
    EXPECT_EQ(system_->helper_starts, 0);
}

TEST_F(IpRegistrationTest, RegisterIpWithoutSubscriptionStillRemembersTheResolvers) {
    standin_->update_account([](standin::Account& account) { account.subscription.reset(); });
    const auto result = register_ip_command(app_, context_, std::nullopt, {});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), kNoSubscriptionText);
    EXPECT_EQ(read_state().known_servers, (Texts{kResolver1, testing::kResolver2}));
    EXPECT_TRUE(requests_to(api::kConnectPath).empty());
}

TEST_F(IpRegistrationTest, RegisterIpFailsWithTheClientsText) {
    credentials_->fail_with(state::StoreError(state::StoreError::Io{"locked"}));
    const auto result = register_ip_command(app_, context_, std::nullopt, {});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), (state::StoreError(state::StoreError::Io{"locked"})).display_text());
}

}  // namespace
}  // namespace veldrix::commands
