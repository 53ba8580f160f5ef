// How statuses and bodies of the service's answers become values and errors, for every operation.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "standin_fixture.h"

namespace veldrix::api::testing {
namespace {

using standin::Fault;

const std::string kNetworkText = "اتصال به سرور برقرار نشد. اینترنت یا فیلترشکن را بررسی کنید.";
const std::string kUnauthorizedText = "نشست شما منقضی شده است. دوباره وارد شوید.";
const std::string kServerText = "سرور موقتاً در دسترس نیست. کمی بعد دوباره تلاش کنید.";
const std::string kDecodeText = "پاسخ سرور قابل خواندن نبود.";
const std::string kRejectedDefault = "درخواست پذیرفته نشد. دوباره تلاش کنید.";

std::string describe_value(const StatusResponse&) {
    return "record";
}
std::string describe_value(const ConnectResponse&) {
    return "record";
}
std::string describe_value(const LoginResponse&) {
    return "record";
}
std::string describe_value(bool value) {
    return value ? "true" : "false";
}
std::string describe_value(Unit) {
    return "done";
}
std::string describe_value(const std::optional<Release>& release) {
    return release ? "release" : "no release";
}

// The outcome of an operation in a word: the error's kind or what the value is.
template <class T>
std::string describe(const Result<T, ApiError>& result) {
    return result ? describe_value(*result) : kind_name(result.error());
}

struct Operation {
    std::string name;
    std::string path;
    std::function<std::string(const ApiClient&, const RequestOptions&)> run;
};

const std::vector<Operation>& operations() {
    static const std::vector<Operation> all{
        {"status", std::string(kStatusPath),
         [](const ApiClient& c, const RequestOptions& o) { return describe(c.status(o)); }},
        {"connect", std::string(kConnectPath),
         [](const ApiClient& c, const RequestOptions& o) {
             return describe(c.connect(std::nullopt, {}, o));
         }},
        {"exchange_auth_code", std::string(kExchangePath),
         [](const ApiClient& c, const RequestOptions& o) {
             return describe(
                 c.exchange_auth_code({"code", "verifier", "device", "PC", "1.0.14"}, o));
         }},
        {"app_ping", std::string(kAppPingPath),
         [](const ApiClient& c, const RequestOptions& o) { return describe(c.app_ping(o)); }},
        {"ping", std::string(kPingPath),
         [](const ApiClient& c, const RequestOptions& o) { return describe(c.ping(o)); }},
        {"logout", std::string(kLogoutPath),
         [](const ApiClient& c, const RequestOptions& o) { return describe(c.logout(o)); }},
        {"latest_release", std::string(kLatestReleasePath),
         [](const ApiClient& c, const RequestOptions& o) { return describe(c.latest_release(o)); }},
    };
    return all;
}

class SendAndReadTest : public StandinTest {};

TEST_F(SendAndReadTest, AnswerWithoutValueGivesEachOperationItsOwnResult) {
    const std::map<std::string, std::string> expected{
        {"status", "Decode"},
        {"connect", "Decode"},
        {"exchange_auth_code", "Decode"},
        {"app_ping", "false"},
        {"ping", "true"},
        {"logout", "done"},
        {"latest_release", "no release"},
    };
    const std::vector<std::pair<std::string, Fault>> empty_answers{
        {"204", Fault::respond(204, "")},
        {"200 with an empty body", Fault::respond(200, "")},
        {"200 with ASCII white space", Fault::respond(200, " \r\n\t ")},
        {"200 with Unicode white space", Fault::respond(200, "\u00a0\u3000\u2028")},
    };
    for (const auto& [answer, fault] : empty_answers) {
        for (const auto& operation : operations()) {
            standin->set_fault(operation.path, fault);
            EXPECT_EQ(operation.run(client, {}), expected.at(operation.name))
                << operation.name << " on " << answer;
        }
    }
}

TEST_F(SendAndReadTest, SuccessfulAnswerThatIsNotJsonFailsEveryOperation) {
    for (const auto& operation : operations()) {
        standin->set_fault(
            operation.path,
            Fault::respond(200, "<html><body>maintenance</body></html>", "text/html"));
        EXPECT_EQ(operation.run(client, {}), "Decode") << operation.name;
    }
}

TEST_F(SendAndReadTest, EachFailureKindGivesItsErrorAndPersianText) {
    struct Case {
        std::string name;
        Fault fault;
        std::string kind;
        std::string display_text;
        std::optional<ApiError> exact;
    };
    const std::vector<Case> cases{
        {"connection dropped", Fault::of(Fault::Action::Drop), "Network", kNetworkText, {}},
        {"401 with a detail", Fault::respond(401, R"({"detail":"Invalid token."})"), "Unauthorized",
         kUnauthorizedText, ApiError{ApiError::Unauthorized{}}},
        {"404 with a detail", Fault::respond(404, R"({"detail":"دستگاه پیدا نشد."})"), "Rejected",
         "دستگاه پیدا نشد.", ApiError{ApiError::Rejected{"دستگاه پیدا نشد."}}},
        {"403 without a detail", Fault::respond(403, "{}"), "Rejected", kRejectedDefault,
         ApiError{ApiError::Rejected{kRejectedDefault}}},
        {"500 with a detail", Fault::respond(500, R"({"detail":"boom"})"), "Server", kServerText,
         ApiError{ApiError::Server{500, R"({"detail":"boom"})"}}},
        {"503 with text", Fault::respond(503, "down", "text/plain"), "Server", kServerText,
         ApiError{ApiError::Server{503, "down"}}},
        {"599", Fault::respond(599, ""), "Server", kServerText,
         ApiError{ApiError::Server{599, ""}}},
        {"200 with HTML",
         Fault::respond(200, "<html></html>", "text/html"),
         "Decode",
         kDecodeText,
         {}},
        {"200 with another record",
         Fault::respond(200, R"({"client_ip":5})"),
         "Decode",
         kDecodeText,
         {}},
    };
    for (const auto& c : cases) {
        standin->set_fault(std::string(kStatusPath), c.fault);
        auto result = client.status();
        ASSERT_FALSE(result.ok()) << c.name;
        EXPECT_EQ(kind_name(result.error()), c.kind) << c.name;
        EXPECT_EQ(result.error().display_text(), c.display_text) << c.name;
        if (c.exact) {
            EXPECT_EQ(result.error(), *c.exact) << c.name;
        }
    }
}

TEST_F(SendAndReadTest, RefusedConnectionIsNetworkError) {
    const int port = [] {
        auto closed = start_standin();
        return closed->port();
    }();
    const ApiClient unreachable = client_for("http://127.0.0.1:" + std::to_string(port), token);
    auto result = unreachable.status();
    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(result.error().is<ApiError::Network>());
    EXPECT_EQ(result.error().display_text(), kNetworkText);
}

TEST_F(SendAndReadTest, RejectedTextIsTheDetailOnlyWhenItIsNonBlankText) {
    struct Case {
        int status;
        std::string body;
        ApiError expected;
    };
    const auto rejected = [](std::string text) { return ApiError{ApiError::Rejected{text}}; };
    const std::vector<Case> cases{
        {404, R"({"detail":"این IP قبلاً ثبت شده است."})", rejected("این IP قبلاً ثبت شده است.")},
        {400, R"({"detail":"  با فاصله  "})", rejected("  با فاصله  ")},
        {400, R"({"detail":"first","detail":"last"})", rejected("last")},
        {400, R"({"detail":" \n\t "})", rejected(kRejectedDefault)},
        {400, "{\"detail\":\"\u00a0\u3000\"}", rejected(kRejectedDefault)},
        {400, R"({"detail":["list"]})", rejected(kRejectedDefault)},
        {400, R"({"detail":null})", rejected(kRejectedDefault)},
        {400, R"({"detail":7})", rejected(kRejectedDefault)},
        {400, R"({"message":"other key"})", rejected(kRejectedDefault)},
        {400, R"(["detail"])", rejected(kRejectedDefault)},
        {400, "detail: not JSON", rejected(kRejectedDefault)},
        {499, "", rejected(kRejectedDefault)},
        {401, R"({"detail":"shown nowhere"})", ApiError{ApiError::Unauthorized{}}},
        {500, R"({"detail":"shown nowhere"})",
         ApiError{ApiError::Server{500, R"({"detail":"shown nowhere"})"}}},
    };
    for (const auto& c : cases) {
        standin->set_fault(std::string(kStatusPath), Fault::respond(c.status, c.body));
        auto result = client.status();
        ASSERT_FALSE(result.ok()) << c.body;
        EXPECT_EQ(result.error(), c.expected) << c.status << " " << c.body;
    }
}

TEST_F(SendAndReadTest, AppPingIsTrueOnlyForTheBooleanTrueUnderOk) {
    const std::vector<std::pair<std::string, bool>> cases{
        {R"({"ok":true})", true},
        {R"({"ok":true,"ok":false})", false},
        {R"({"ok":false})", false},
        {R"({"ok":"true"})", false},
        {R"({"ok":1})", false},
        {R"({"ok":null})", false},
        {R"({"status":"ok"})", false},
        {R"([true])", false},
        {R"("ok")", false},
        {R"(true)", false},
    };
    for (const auto& [body, expected] : cases) {
        standin->set_fault(std::string(kAppPingPath), Fault::respond(200, body));
        auto result = client.app_ping();
        ASSERT_TRUE(result.ok()) << body;
        EXPECT_EQ(*result, expected) << body;
    }
}

TEST_F(SendAndReadTest, AnAnswerThatIsMoreThanOneJsonValueIsADecodeFailure) {
    using namespace std::string_literals;
    for (const std::string& body : {"\xEF\xBB\xBF{\"ok\":true}"s, "{\"ok\":true}\0junk"s,
                                    "9\0not json"s, "{\"ok\":true}\0"s}) {
        standin->set_fault(std::string(kAppPingPath), Fault::respond(200, body));
        auto result = client.app_ping();
        ASSERT_FALSE(result.ok()) << ::testing::PrintToString(body);
        EXPECT_EQ(kind_name(result.error()), "Decode");
    }
}

TEST_F(SendAndReadTest, BodyThatBreaksOffCountsAsEmpty) {
    struct Case {
        std::string name;
        Fault fault;
        std::string operation;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"200 cut inside the record", Fault::cut_off(200, R"({"version":"2.0)"), "latest_release",
         "no release"},
        {"200 cut before any byte", Fault::cut_off(200, ""), "app_ping", "false"},
        {"200 cut, a record needed", Fault::cut_off(200, R"({"client_ip")"), "status", "Decode"},
        {"400 whose detail arrived whole", Fault::cut_off(400, R"({"detail":"از دست رفت"})"),
         "status", "Rejected"},
        {"401", Fault::cut_off(401, "{"), "status", "Unauthorized"},
        {"500", Fault::cut_off(500, R"({"detail")"), "status", "Server"},
    };
    for (const auto& c : cases) {
        const auto& operation =
            *std::find_if(operations().begin(), operations().end(),
                          [&](const Operation& o) { return o.name == c.operation; });
        standin->set_fault(operation.path, c.fault);
        EXPECT_EQ(operation.run(client, {}), c.expected) << c.name;
    }

    standin->set_fault(std::string(kStatusPath), Fault::cut_off(400, R"({"detail":"از دست رفت"})"));
    EXPECT_EQ(client.status().error(), (ApiError{ApiError::Rejected{kRejectedDefault}}));
    standin->set_fault(std::string(kStatusPath), Fault::cut_off(500, R"({"detail")"));
    EXPECT_EQ(client.status().error(), (ApiError{ApiError::Server{500, ""}}));
}

TEST_F(SendAndReadTest, DeadlineWhileTheBodyArrivesCountsAsEmptyBody) {
    const RequestOptions short_deadline{std::chrono::milliseconds(300), nullptr};
    standin->set_fault(std::string(kLatestReleasePath),
                       Fault::cut_off(200, R"({"version":)", /*stall=*/true));
    auto release = client.latest_release(short_deadline);
    ASSERT_TRUE(release.ok()) << release.error().display_text();
    EXPECT_FALSE(release->has_value());

    standin->set_fault(std::string(kStatusPath), Fault::cut_off(503, "partial", /*stall=*/true));
    EXPECT_EQ(client.status(short_deadline).error(), (ApiError{ApiError::Server{503, ""}}));
}

TEST_F(SendAndReadTest, InvalidUtf8IsRepairedBeforeTheJsonIsRead) {
    standin->set_fault(std::string(kLatestReleasePath),
                       Fault::respond(200,
                                      "{\"version\":\"2.0.0\",\"url\":\"u\",\"sha256\":\"s\","
                                      "\"changelog\":\"a\xff\xfe"
                                      "b\",\"mandatory\":false,\"published_at\":\"p\"}"));
    auto release = client.latest_release();
    ASSERT_TRUE(release.ok() && release->has_value());
    EXPECT_EQ((*release)->changelog, "a\uFFFD\uFFFDb");

    standin->set_fault(std::string(kStatusPath), Fault::respond(404, "{\"detail\":\"\xc3(\"}"));
    EXPECT_EQ(client.status().error(), (ApiError{ApiError::Rejected{"\uFFFD("}}));

    standin->set_fault(std::string(kAppPingPath), Fault::respond(200, "{\"ok\":true}\xff"));
    EXPECT_EQ(kind_name(client.app_ping().error()), "Decode");
}

}  // namespace
}  // namespace veldrix::api::testing
