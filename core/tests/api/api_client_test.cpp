// The endpoint operations against the stand-in: records end to end, headers and request bodies.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "standin_fixture.h"

namespace veldrix::api::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class ApiClientTest : public StandinTest {};

TEST_F(ApiClientTest, StatusReadsTheServiceAnswer) {
    standin->update_account([](standin::Account& account) {
        account.client_country = standin::Country{std::nullopt, "Germany", std::nullopt};
        account.dns_secondary = std::nullopt;
    });
    auto status = client.status();
    ASSERT_TRUE(status.ok()) << status.error().display_text();
    const standin::Account account = standin->account();
    EXPECT_EQ(status->client_ip, account.client_ip);
    EXPECT_EQ(status->client_country, (ClientCountry{std::nullopt, "Germany", std::nullopt}));
    EXPECT_EQ(status->ip_state, IpState::Unregistered);
    ASSERT_TRUE(status->subscription.has_value());
    EXPECT_EQ(status->subscription->plan_name, account.subscription->plan_name);
    EXPECT_EQ(status->subscription->remaining_display, account.subscription->remaining_display);
    EXPECT_TRUE(status->subscription->is_active);
    EXPECT_THAT(status->allowed_ips, IsEmpty());
    EXPECT_EQ(status->dns_servers, (DnsServers{account.dns_primary, std::nullopt}));
}

TEST_F(ApiClientTest, ConnectRegistersTheAddressAndReplacesOnesNamed) {
    auto first = client.connect(std::nullopt, {});
    ASSERT_TRUE(first.ok()) << first.error().display_text();
    EXPECT_EQ(first->registered_ip, standin->account().client_ip);
    EXPECT_THAT(first->replaced_ips, IsEmpty());
    EXPECT_FALSE(first->detail.empty());
    EXPECT_EQ(client.status()->ip_state, IpState::Match);

    const std::string old_ip = first->registered_ip;
    standin->update_account([](standin::Account& account) { account.client_ip = "198.51.100.7"; });
    EXPECT_EQ(client.status()->ip_state, IpState::Changed);
    auto second = client.connect(std::nullopt, {old_ip});
    ASSERT_TRUE(second.ok()) << second.error().display_text();
    EXPECT_EQ(second->registered_ip, "198.51.100.7");
    EXPECT_THAT(second->replaced_ips, ElementsAre(old_ip));
    EXPECT_EQ(client.status()->ip_state, IpState::Match);
}

TEST_F(ApiClientTest, ConnectWithoutSubscriptionIsRejectedWithTheServiceText) {
    standin->update_account([](standin::Account& account) { account.subscription.reset(); });
    EXPECT_EQ(client.status()->ip_state, IpState::NoSubscription);
    auto result = client.connect(std::nullopt, {});
    ASSERT_FALSE(result.ok());
    ASSERT_TRUE(result.error().is<ApiError::Rejected>());
    EXPECT_FALSE(result.error().display_text().empty());
}

// The stand-in's sign-in page, as the browser would open it, and the code it hands back.
std::string sign_in_code(const std::string& base, const std::string& challenge) {
    auto http = HttpClient::create(user_agent());
    EXPECT_TRUE(http.ok());
    HttpRequest page;
    page.url = base + "/app-auth?state=0123456789abcdef0123456789abcdef&challenge=" + challenge +
               "&challenge_method=S256";
    auto answer = (*http)->send(page, {});
    EXPECT_TRUE(answer.ok());
    std::smatch match;
    const std::regex callback(
        "veldrix://auth\\?code=([0-9a-f]+)&amp;state=0123456789abcdef0123456789abcdef");
    EXPECT_TRUE(std::regex_search(answer->body, match, callback)) << answer->body;
    return match[1];
}

TEST_F(ApiClientTest, CodeExchangeChecksTheVerifierAndSignsIn) {
    // RFC 7636, appendix B.
    const std::string verifier = "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk";
    const std::string challenge = "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM";
    const ApiClient signed_out = client_for(standin->base_url(), std::nullopt);

    const std::string wrong = sign_in_code(standin->base_url(), challenge);
    auto refused = signed_out.exchange_auth_code({wrong, "not-the-verifier", "d", "PC", "1.0.14"});
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().is<ApiError::Rejected>());

    const std::string code = sign_in_code(standin->base_url(), challenge);
    auto login = signed_out.exchange_auth_code({code, verifier, "device-1", "PC", "1.0.14"});
    ASSERT_TRUE(login.ok()) << login.error().display_text();
    const standin::User user = standin->account().user;
    EXPECT_EQ(login->user, (AppUser{user.id, user.email, user.full_name}));
    EXPECT_EQ(*client_for(standin->base_url(), login->token).app_ping(), true);

    auto reused = signed_out.exchange_auth_code({code, verifier, "device-1", "PC", "1.0.14"});
    ASSERT_FALSE(reused.ok());
    EXPECT_TRUE(reused.error().is<ApiError::Rejected>());
}

TEST_F(ApiClientTest, LogoutEndsTheToken) {
    EXPECT_EQ(*client.app_ping(), true);
    EXPECT_TRUE(client.logout().ok());
    EXPECT_EQ(client.app_ping().error(), ApiError{ApiError::Unauthorized{}});
}

TEST_F(ApiClientTest, LatestReleaseIsTheOfferedOneOrNone) {
    auto none = client.latest_release();
    ASSERT_TRUE(none.ok());
    EXPECT_FALSE(none->has_value());

    standin->update_account([](standin::Account& account) {
        account.release = standin::Release{
            "1.1.0", "https://example.com/setup.exe", std::string(64, 'a'), "تغییرات",
            true,    "2026-03-01T10:00:00Z"};
    });
    auto offered = client.latest_release();
    ASSERT_TRUE(offered.ok() && offered->has_value());
    EXPECT_EQ(**offered, (Release{"1.1.0", "https://example.com/setup.exe", std::string(64, 'a'),
                                  "تغییرات", true, "2026-03-01T10:00:00Z"}));
}

TEST_F(ApiClientTest, ApplicationHeadersGoOnEveryRequestButPing) {
    ASSERT_TRUE(client.status().ok());
    ASSERT_TRUE(client.ping().ok());

    const auto status = requests_to(std::string(kStatusPath)).at(0);
    EXPECT_EQ(status.header("X-App-Version"), "1.0.14");
    EXPECT_EQ(status.header("Authorization"), "Token " + token);
    EXPECT_EQ(status.header("User-Agent"), user_agent());

    const auto ping = requests_to(std::string(kPingPath)).at(0);
    EXPECT_EQ(ping.header("X-App-Version"), std::nullopt);
    EXPECT_EQ(ping.header("Authorization"), std::nullopt);
    EXPECT_EQ(ping.header("User-Agent"), user_agent());
}

TEST_F(ApiClientTest, HeadersTheClientLacksAreLeftOut) {
    const ApiClient bare = client_for(standin->base_url(), std::nullopt, std::nullopt);
    EXPECT_EQ(bare.app_ping().error(), ApiError{ApiError::Unauthorized{}});
    const auto request = requests_to(std::string(kAppPingPath)).at(0);
    EXPECT_EQ(request.header("X-App-Version"), std::nullopt);
    EXPECT_EQ(request.header("Authorization"), std::nullopt);
}

TEST(UserAgentTest, NamesTheFixedVersionAndTheArchitecture) {
#if defined(__x86_64__) || defined(_M_X64)
    EXPECT_EQ(user_agent(), "Veldrix/1.0.1 (Windows; x86_64)");
#else
    EXPECT_EQ(user_agent().rfind("Veldrix/1.0.1 (Windows; ", 0), 0u);
#endif
}

TEST_F(ApiClientTest, ConnectBodyHoldsOnlyWhatTheCallerGave) {
    struct Case {
        std::optional<std::string> ip;
        std::vector<std::string> previous_ips;
        std::string body;
    };
    const std::vector<Case> cases{
        {std::nullopt, {}, "{}"},
        {"", {}, R"({"ip":""})"},
        {std::nullopt,
         {"203.0.113.1", "203.0.113.2"},
         R"({"previous_ips":["203.0.113.1","203.0.113.2"]})"},
        {" 203.0.113.9 ",
         {"203.0.113.1"},
         R"({"ip":" 203.0.113.9 ","previous_ips":["203.0.113.1"]})"},
    };
    for (const auto& c : cases) {
        standin->clear_requests();
        (void)client.connect(c.ip, c.previous_ips);
        const auto sent = requests_to(std::string(kConnectPath)).at(0);
        EXPECT_EQ(sent.method, "POST");
        EXPECT_EQ(sent.body, c.body);
        EXPECT_EQ(sent.header("Content-Type"), "application/json");
    }
}

TEST_F(ApiClientTest, ExchangeBodyHoldsTheFiveFieldsInOrder) {
    (void)client.exchange_auth_code({"c0de", "v\"erifier", "dev-id", "کامپیوتر", "1.0.14"});
    const auto sent = requests_to(std::string(kExchangePath)).at(0);
    EXPECT_EQ(sent.body, R"({"code":"c0de","code_verifier":"v\"erifier","device_id":"dev-id",)"
                         R"("device_name":"کامپیوتر","app_version":"1.0.14"})");
    EXPECT_EQ(sent.header("Content-Type"), "application/json");
}

TEST_F(ApiClientTest, LogoutPostsWithoutBody) {
    ASSERT_TRUE(client.logout().ok());
    const auto sent = requests_to(std::string(kLogoutPath)).at(0);
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.body, "");
    EXPECT_EQ(sent.header("Content-Length"), "0");
    EXPECT_EQ(sent.header("Content-Type"), std::nullopt);
}

TEST_F(ApiClientTest, CopiesShareTheHttpClientAcrossThreads) {
    std::vector<std::thread> threads;
    std::atomic<int> successes{0};
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([copy = client, &successes] {
            for (int j = 0; j < 5; ++j) {
                successes += copy.status().ok() ? 1 : 0;
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(successes.load(), 40);
}

TEST(ApiUrlTest, PathReplacesPathQueryAndFragmentOfTheBase) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"https://service.example", "https://service.example/api/ping"},
        {"https://service.example/", "https://service.example/api/ping"},
        {"https://service.example/v2/base?x=1#top", "https://service.example/api/ping"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080/api/ping"},
    };
    for (const auto& [base, expected] : cases) {
        auto url = api_url(base, kPingPath);
        ASSERT_TRUE(url.ok()) << base;
        EXPECT_EQ(*url, expected) << base;
    }
    auto broken = api_url("not a url", kPingPath);
    ASSERT_FALSE(broken.ok());
    EXPECT_TRUE(broken.error().is<ApiError::Network>());
}

TEST(ApiClientCreateTest, RefusesWhatIsNotAnHttpUrl) {
    for (const std::string base : {"", "service.example", "ftp://service.example", "file:///etc"}) {
        auto created = ApiClient::create(base);
        ASSERT_FALSE(created.ok()) << base;
        EXPECT_TRUE(created.error().is<ApiError::Network>()) << base;
    }
    auto created = ApiClient::create("https://service.example");
    ASSERT_TRUE(created.ok());
    EXPECT_EQ(created->token(), std::nullopt);
    EXPECT_EQ(created->app_version(), std::nullopt);
}

}  // namespace
}  // namespace veldrix::api::testing
