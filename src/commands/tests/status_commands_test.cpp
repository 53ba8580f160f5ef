#include "status_commands.h"

#include <gtest/gtest.h>

#include "call_with_recovery.h"
#include "command_fixture.h"
#include "recovery/recovery_notice.h"
#include "service_client.h"
#include "service_standin.h"

namespace veldrix::commands {
namespace {

using testing::Elevation;
using testing::kEthernet;
using testing::kResolver1;
using testing::StandinCommandTest;
using Texts = std::vector<std::string>;

class StatusCommandsTest : public StandinCommandTest {
protected:
    void set_fault(std::string_view path, standin::Fault fault) {
        standin_->set_fault(std::string(path), std::move(fault));
    }

    bool health() {
        const auto result = health_command(app_, context_);
        EXPECT_TRUE(result && result->is_boolean());
        return result && result->get<bool>();
    }
};

TEST_F(StatusCommandsTest, StatusWithoutOptionalPartsKeepsEveryKey) {
    standin_->update_account([](standin::Account& account) {
        account.client_country.reset();
        account.subscription.reset();
        account.dns_primary.reset();
        account.dns_secondary.reset();
    });
    const auto result = status_command(app_, context_);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(
        result->dump(),
        R"({"client_ip":"203.0.113.10","client_country":null,"ip_state":"no_subscription",)"
        R"("subscription":null,"allowed_ips":[],"dns_servers":{"primary":null,"secondary":null}})");
    EXPECT_FALSE(std::filesystem::exists(data_dir_ / "state.json"));
}

TEST_F(StatusCommandsTest, StatusRemembersANewResolverBeforeItAnswers) {
    standin_->update_account([](standin::Account& account) {
        account.dns_primary = "198.51.100.77";
        account.dns_secondary = "resolver.example";
    });
    const auto result = status_command(app_, context_);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ((*result)["dns_servers"]["secondary"], "resolver.example");
    EXPECT_EQ(read_state().known_servers, Texts{"198.51.100.77"});
}

TEST_F(StatusCommandsTest, AStatusWithARejectedTokenSignsOut) {
    std::ofstream(data_dir_ / "session.json") << "{}";
    standin_->revoke_tokens();
    const auto result = status_command(app_, context_);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), kSessionExpired);
    EXPECT_EQ(credentials_->token(), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(data_dir_ / "session.json"));
}

TEST_F(StatusCommandsTest, StatusIsNotHeldBackByTheCoolDown) {
    set_servers(kEthernet, kResolver1);
    context_.recovery_cooldown->with(
        [this](auto& mark) { mark = system_->now() + std::chrono::seconds(600); });
    standin::Fault drop;
    drop.action = standin::Fault::Action::Drop;
    drop.times = 1;
    set_fault(api::kStatusPath, drop);
    const auto result = status_command(app_, context_);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(system_->helper_starts, 1);
    EXPECT_EQ(detail::cooldown_mark(context_), std::nullopt);
}

// With state.json unreadable only the built-in resolvers are known. An adapter that carries none
// of them leaves the recovery check nothing to mend: offline, status reports the network, not the
// file. One that carries one may have its record in the file, and the check says why it waits.
TEST_F(StatusCommandsTest, OfflineWithAnUnreadableStateStatusReportsTheNetwork) {
    std::filesystem::create_symlink("state.json", data_dir_ / "state.json");
    use_service(testing::kUnreachableBase);
    const std::string network_text = api::ApiError{api::ApiError::Network{}}.display_text();
    const std::string file_text = "خطای فایل: Too many levels of symbolic links";
    const struct {
        const char* name;
        std::optional<std::string> servers;
        std::string error;
    } cases[] = {
        {"the user's own", "192.168.1.1", network_text},
        {"automatic", std::nullopt, network_text},
        {"a resolver only state.json knew", "198.51.100.77", network_text},
        {"a built-in resolver", kResolver1, file_text},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        set_servers(kEthernet, c.servers);
        const auto result = status_command(app_, context_);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), c.error);
        EXPECT_EQ(servers_of(kEthernet), c.servers);
    }
    EXPECT_EQ(system_->helper_starts, 0);
}

TEST_F(StatusCommandsTest, HealthIsTrueOnlyWhenThePingIsAnswered) {
    EXPECT_TRUE(health());

    standin::Fault unavailable;
    unavailable.action = standin::Fault::Action::Respond;
    unavailable.status = 503;
    set_fault(api::kPingPath, unavailable);
    EXPECT_FALSE(health());
    standin_->clear_faults();

    // The ping needs no sign-in: the token store is not asked.
    credentials_->fail_with(state::StoreError(state::StoreError::Io{"locked"}));
    EXPECT_TRUE(health());
    credentials_->fail_with(std::nullopt);

    use_service(testing::kUnreachableBase);
    EXPECT_FALSE(health());
    EXPECT_EQ(system_->helper_starts, 0);
}

TEST_F(StatusCommandsTest, HealthMakesAPlainCallDuringTheCoolDown) {
    set_servers(kEthernet, kResolver1);
    use_service(testing::kUnreachableBase);
    context_.recovery_cooldown->with(
        [this](auto& mark) { mark = system_->now() + std::chrono::seconds(600); });
    EXPECT_FALSE(health());
    EXPECT_EQ(system_->helper_starts, 0);
    EXPECT_EQ(servers_of(kEthernet), kResolver1);
}

TEST_F(StatusCommandsTest, AFailedRecoveryOfHealthStartsTheCoolDown) {
    set_servers(kEthernet, kResolver1);
    system_->script = {Elevation::Declined};
    use_service(testing::kUnreachableBase);
    EXPECT_FALSE(health());
    EXPECT_EQ(detail::cooldown_mark(context_), system_->now() + kRecoveryCooldown);
}

TEST_F(StatusCommandsTest, AnOutageIsUndoneWhileTheTokenStoreHoldsItsReads) {
    // Connected over 192.168.1.1, the keyring locked with its unlock prompt open, the service gone.
    connect_ethernet_over_its_own_setting();
    use_service(testing::kUnreachableBase);
    auto& store = hold_token_store();

    bool healthy = true;
    ASSERT_TRUE(testing::returns_while_held(store, [&] { healthy = health(); }));
    EXPECT_FALSE(healthy);
    EXPECT_EQ(servers_of(kEthernet), "192.168.1.1");
    EXPECT_FALSE(read_state().connected);
    // No status could be read for the notice: the general one.
    ASSERT_EQ(app_.events().size(), 1u);
    EXPECT_EQ(app_.events()[0].payload.at("message"), recovery::kDnsRemovedNotice);
}

TEST_F(StatusCommandsTest, APingAnsweredTooLateIsANetworkError) {
    // Late once: the recovery check takes the service's resolver off, and the repeated ping is
    // answered in time.
    set_servers(kEthernet, kResolver1);
    standin::Fault late;
    late.delay = std::chrono::milliseconds(7000);
    late.times = 1;
    set_fault(api::kPingPath, late);
    EXPECT_TRUE(health());
    EXPECT_EQ(system_->helper_starts, 1);
    EXPECT_EQ(servers_of(kEthernet), std::nullopt);
    standin_->clear_faults();
}

TEST_F(StatusCommandsTest, APingWhoseBodyStallsIsAbandoned) {
    standin::Fault stall;
    stall.action = standin::Fault::Action::CutOff;
    stall.body = "{";
    stall.stall = true;
    set_fault(api::kPingPath, stall);
    const auto client = api_client(context_).value();
    const auto answer = ping_with_timeout(client);
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), (api::ApiError{api::ApiError::Network{}}));
    standin_->clear_faults();
}

}  // namespace
}  // namespace veldrix::commands
