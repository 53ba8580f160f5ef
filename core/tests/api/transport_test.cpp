// The transport rules of every request: deadline, redirects, abandoning, proxies, and the safety
// rules for header values, credentials on redirects and downgrades to plain http.

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "standin_fixture.h"

namespace veldrix::api::testing {
namespace {

using standin::Fault;

const RequestOptions kShortDeadline{std::chrono::milliseconds(300), nullptr};
const std::string kStatus(kStatusPath);

class TransportTest : public StandinTest {};

TEST_F(TransportTest, AnswerAfterTheDeadlineIsNetworkError) {
    const std::vector<std::pair<std::string, Fault>> slow{
        {"no answer at all", Fault::of(Fault::Action::Hang)},
        {"a late answer",
         [] {
             Fault late = Fault::of(Fault::Action::Serve);
             late.delay = std::chrono::milliseconds(5000);
             return late;
         }()},
    };
    for (const auto& [name, fault] : slow) {
        standin->set_fault(kStatus, fault);
        auto result = client.status(kShortDeadline);
        ASSERT_FALSE(result.ok()) << name;
        EXPECT_TRUE(result.error().is<ApiError::Network>()) << name;
        standin->clear_faults();
    }
}

TEST_F(TransportTest, LateAnswerWithinTheDeadlineIsRead) {
    Fault late = Fault::of(Fault::Action::Serve);
    late.delay = std::chrono::milliseconds(100);
    standin->set_fault(kStatus, late);
    EXPECT_TRUE(client.status().ok());
}

TEST_F(TransportTest, RedirectsAreFollowedUpToTen) {
    struct Case {
        std::string name;
        Fault fault;
        std::string expected;  // "ok" or the error's kind
    };
    const auto self_redirects = [this](std::optional<int> times) {
        Fault fault = Fault::redirect(standin->base_url() + kStatus);
        fault.times = times;
        return fault;
    };
    const std::vector<Case> cases{
        {"one redirect", self_redirects(1), "ok"},
        {"ten redirects", self_redirects(10), "ok"},
        {"eleven redirects", self_redirects(11), "Network"},
        {"a redirect loop", self_redirects(std::nullopt), "Network"},
        {"a relative redirect",
         [] {
             Fault fault = Fault::redirect(kStatus, 307);
             fault.times = 1;
             return fault;
         }(),
         "ok"},
        {"a redirect status without Location", Fault::respond(302, ""), "Server"},
    };
    for (const auto& c : cases) {
        standin->clear_faults();
        standin->set_fault(kStatus, c.fault);
        auto result = client.status();
        EXPECT_EQ(result.ok() ? "ok" : kind_name(result.error()), c.expected) << c.name;
    }
}

TEST_F(TransportTest, AbandonedCallStopsAndFails) {
    standin->set_fault(kStatus, Fault::of(Fault::Action::Hang));
    auto cancel = std::make_shared<CancelToken>();
    std::optional<Result<StatusResponse, ApiError>> outcome;
    std::thread call([&] { outcome.emplace(client.status({kRequestDeadline, cancel})); });
    while (requests_to(kStatus).empty()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    cancel->cancel();
    call.join();
    ASSERT_FALSE(outcome->ok());
    EXPECT_EQ(outcome->error(), (ApiError{ApiError::Network{"request abandoned by the caller"}}));
}

TEST_F(TransportTest, CallAbandonedBeforeItStartsSendsNothing) {
    auto cancel = std::make_shared<CancelToken>();
    cancel->cancel();
    auto result = client.status({kRequestDeadline, cancel});
    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(result.error().is<ApiError::Network>());
    EXPECT_TRUE(standin->requests().empty());
}

TEST_F(TransportTest, ProxyEnvironmentIsIgnored) {
    const int closed_port = [] { return start_standin()->port(); }();
    const std::string proxy = "http://127.0.0.1:" + std::to_string(closed_port);
    const char* const variables[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "ALL_PROXY",
                                     "all_proxy"};
    for (const char* variable : variables) {
        setenv(variable, proxy.c_str(), 1);
    }
    const bool reached = client.status().ok();
    for (const char* variable : variables) {
        unsetenv(variable);
    }
    EXPECT_TRUE(reached);
}

TEST_F(TransportTest, HeaderValueWithControlCharacterFailsBeforeSending) {
    const std::vector<std::string> bad_tokens{
        "abc\r\nX-Injected: yes", "abc\n", std::string("ab\0c", 4), "ab\x7f", "ab\x1b[0m",
    };
    for (const auto& bad : bad_tokens) {
        auto result = client_for(standin->base_url(), bad).status();
        ASSERT_FALSE(result.ok());
        EXPECT_TRUE(result.error().is<ApiError::Network>());
        EXPECT_EQ(result.error().get_if<ApiError::Network>()->message.find(bad), std::string::npos)
            << "the error text must not carry the token";
    }
    auto bad_version = client_for(standin->base_url(), token, "1.0.14\r\n").status();
    ASSERT_FALSE(bad_version.ok());
    EXPECT_TRUE(bad_version.error().is<ApiError::Network>());
    EXPECT_TRUE(standin->requests().empty());
}

TEST_F(TransportTest, AuthorizationStaysBehindOnRedirectToAnotherHost) {
    auto other = start_standin();
    standin->set_fault(
        kStatus, Fault::redirect("http://localhost:" + std::to_string(other->port()) + kStatus));
    auto result = client.status();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), ApiError{ApiError::Unauthorized{}});
    const auto arrived = other->requests();
    ASSERT_EQ(arrived.size(), 1u);
    EXPECT_EQ(arrived[0].header("Authorization"), std::nullopt);
    EXPECT_EQ(arrived[0].header("X-App-Version"), "1.0.14");
}

TEST_F(TransportTest, AuthorizationFollowsRedirectOnTheSameHost) {
    Fault once = Fault::redirect(standin->base_url() + kStatus);
    once.times = 1;
    standin->set_fault(kStatus, once);
    ASSERT_TRUE(client.status().ok());
    const auto arrived = requests_to(kStatus);
    ASSERT_EQ(arrived.size(), 2u);
    EXPECT_EQ(arrived[1].header("Authorization"), "Token " + token);
}

TEST(RedirectSchemesTest, HttpsServiceIsNeverRedirectedToPlainHttp) {
    const auto schemes_of = [](const std::string& base) {
        auto request = client_for(base, "t").build_request(HttpMethod::Get, kStatusPath);
        EXPECT_TRUE(request.ok());
        return request->message.redirect_schemes;
    };
    EXPECT_EQ(schemes_of("https://service.example"), RedirectSchemes::HttpsOnly);
    EXPECT_EQ(schemes_of("HTTPS://service.example/x"), RedirectSchemes::HttpsOnly);
    EXPECT_EQ(schemes_of("http://127.0.0.1:8000"), RedirectSchemes::HttpOrHttps);
}

TEST_F(TransportTest, RedirectToASchemeNotAllowedFails) {
    standin->set_fault(kStatus, Fault::redirect(standin->base_url() + std::string(kPingPath)));
    auto request = client.build_request(HttpMethod::Get, kStatusPath);
    ASSERT_TRUE(request.ok());

    EXPECT_TRUE(send_and_read(*request).ok()) << "an http service may redirect to http";
    request->message.redirect_schemes = RedirectSchemes::HttpsOnly;
    auto refused = send_and_read(*request);
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().is<ApiError::Network>());
    EXPECT_EQ(requests_to(std::string(kPingPath)).size(), 1u);
}

}  // namespace
}  // namespace veldrix::api::testing
