#include "api/records.h"

#include <functional>
#include <limits>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace veldrix::api {
namespace {

using ::testing::HasSubstr;

json::Value parse(std::string_view text) {
    auto value = json::parse_lenient(text);
    EXPECT_TRUE(value) << text;
    return value ? *value : json::Value();
}

template <class R>
Result<R, json::ReadError> read_text(std::string_view text) {
    return from_json<R>(parse(text));
}

constexpr std::string_view kStatus = R"({
    "client_ip": "5.6.7.8",
    "client_country": {"code": "IR", "name": "Iran", "is_iran": true},
    "ip_state": "match",
    "subscription": {"id": 7, "plan_name": "Pro", "max_ips": 3, "expires_at": "2031-01-01T00:00:00Z",
                     "is_active": true, "remaining_display": "۳۰ روز"},
    "allowed_ips": [{"id": 1, "ip_address": "5.6.7.8"}],
    "dns_servers": {"primary": "10.0.0.1", "secondary": "10.0.0.2"}
})";

StatusResponse expected_status() {
    StatusResponse status;
    status.client_ip = "5.6.7.8";
    status.client_country = ClientCountry{"IR", "Iran", true};
    status.ip_state = IpState::Match;
    status.subscription = Subscription{7, "Pro", 3, "2031-01-01T00:00:00Z", true, "۳۰ روز"};
    status.allowed_ips = {AllowedIp{1, "5.6.7.8"}};
    status.dns_servers = DnsServers{"10.0.0.1", "10.0.0.2"};
    return status;
}

// One change to the base status answer: a key set to a JSON value, or removed (no value).
struct Edit {
    std::string key;
    std::optional<std::string> value;
};

struct StatusCase {
    std::string name;
    std::vector<Edit> edits;
    // How the record differs from expected_status(); none when the answer must fail.
    std::optional<std::function<void(StatusResponse&)>> expect;
};

void PrintTo(const StatusCase& c, std::ostream* os) {
    *os << c.name;
}

const auto kUnchanged = [](StatusResponse&) {};

std::vector<StatusCase> status_cases() {
    return {
        {"ExtraObjectKey", {{"extra", R"({"a": [1, {"b": null}]})"}}, kUnchanged},
        {"ExtraArrayKey", {{"extra", "[1, 2]"}}, kUnchanged},
        {"ExtraNullKey", {{"extra", "null"}}, kUnchanged},
        {"KeyInOtherCaseIsMissingField", {{"client_ip", {}}, {"Client_IP", R"("5.6.7.8")"}}, {}},
        {"ClientIpNull", {{"client_ip", "null"}}, {}},
        {"ClientIpNumber", {{"client_ip", "5"}}, {}},
        {"SubscriptionAbsent", {{"subscription", {}}}, [](auto& s) { s.subscription.reset(); }},
        {"SubscriptionNull", {{"subscription", "null"}}, [](auto& s) { s.subscription.reset(); }},
        {"SubscriptionAsArray",
         {{"subscription", R"([-1, "Free", 0, "", false, ""])"}},
         [](auto& s) { s.subscription = Subscription{-1, "Free", 0, "", false, ""}; }},
        {"SubscriptionIsActiveOne",
         {{"subscription", R"({"id": 7, "plan_name": "Pro", "max_ips": 3, "expires_at": "",
                              "is_active": 1, "remaining_display": ""})"}},
         {}},
        {"SubscriptionMissingField",
         {{"subscription", R"({"id": 7, "plan_name": "Pro", "max_ips": 3, "expires_at": "",
                              "is_active": true})"}},
         {}},
        {"CountryAbsent", {{"client_country", {}}}, [](auto& s) { s.client_country.reset(); }},
        {"CountryNull", {{"client_country", "null"}}, [](auto& s) { s.client_country.reset(); }},
        {"CountryOptionalsNull",
         {{"client_country", R"({"code": null, "name": "", "is_iran": null})"}},
         [](auto& s) {
             s.client_country = ClientCountry{std::nullopt, "", std::nullopt};
         }},
        {"CountryOnlyName",
         {{"client_country", R"({"name": "Germany"})"}},
         [](auto& s) {
             s.client_country = ClientCountry{std::nullopt, "Germany", std::nullopt};
         }},
        {"CountryNameNull", {{"client_country", R"({"code": "IR", "name": null})"}}, {}},
        {"CountryIsIranText", {{"client_country", R"({"name": "Iran", "is_iran": "true"})"}}, {}},
        {"AllowedIpsEmpty", {{"allowed_ips", "[]"}}, [](auto& s) { s.allowed_ips.clear(); }},
        {"AllowedIpsNull", {{"allowed_ips", "null"}}, {}},
        {"AllowedIpsAbsent", {{"allowed_ips", {}}}, {}},
        {"AllowedIpAsArray",
         {{"allowed_ips", R"([[3, "9.9.9.9"], {"id": 4, "ip_address": "8.8.8.8"}])"}},
         [](auto& s) {
             s.allowed_ips = {AllowedIp{3, "9.9.9.9"}, AllowedIp{4, "8.8.8.8"}};
         }},
        {"AllowedIpNullElement", {{"allowed_ips", R"([{"id": 1, "ip_address": "x"}, null])"}}, {}},
        {"AllowedIpShortArray", {{"allowed_ips", R"([[3]])"}}, {}},
        {"DnsServersEmpty", {{"dns_servers", "{}"}}, [](auto& s) { s.dns_servers = {}; }},
        {"DnsServersNulls",
         {{"dns_servers", R"({"primary": null, "secondary": null})"}},
         [](auto& s) { s.dns_servers = {}; }},
        {"DnsServersAnyText",
         {{"dns_servers", R"({"primary": " not an address "})"}},
         [](auto& s) {
             s.dns_servers = DnsServers{" not an address ", std::nullopt};
         }},
        {"DnsServersNull", {{"dns_servers", "null"}}, {}},
        {"DnsServersAbsent", {{"dns_servers", {}}}, {}},
        {"DnsServersNumber", {{"dns_servers", R"({"primary": 1})"}}, {}},
        {"IpStateChanged",
         {{"ip_state", R"("changed")"}},
         [](auto& s) { s.ip_state = IpState::Changed; }},
        {"IpStateUnitObject",
         {{"ip_state", R"({"ipv6": null})"}},
         [](auto& s) { s.ip_state = IpState::Ipv6; }},
        {"IpStateCapitals", {{"ip_state", R"("MATCH")"}}, {}},
        {"IpStateBlanks", {{"ip_state", R"(" match")"}}, {}},
        {"IpStateEmpty", {{"ip_state", R"("")"}}, {}},
        {"IpStateUnknown", {{"ip_state", R"("blocked")"}}, {}},
        {"IpStateNull", {{"ip_state", "null"}}, {}},
        {"IpStateAbsent", {{"ip_state", {}}}, {}},
        {"IpStateNumber", {{"ip_state", "0"}}, {}},
        {"IpStateUnitObjectWithValue", {{"ip_state", R"({"match": 0})"}}, {}},
        {"IpStateObjectTwoKeys", {{"ip_state", R"({"match": null, "ipv6": null})"}}, {}},
        {"IpStateEmptyObject", {{"ip_state", "{}"}}, {}},
        {"IpStateUnknownUnitObject", {{"ip_state", R"({"Match": null})"}}, {}},
        {"IpStateArray", {{"ip_state", R"(["match"])"}}, {}},
    };
}

class StatusReadTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(StatusReadTest, ReadsByTheFieldRules) {
    const StatusCase& c = GetParam();
    json::Value answer = parse(kStatus);
    for (const auto& edit : c.edits) {
        if (edit.value) {
            answer[edit.key] = parse(*edit.value);
        } else {
            answer.erase(edit.key);
        }
    }
    const auto status = from_json<StatusResponse>(answer);
    if (c.expect) {
        ASSERT_TRUE(status) << status.error().description;
        StatusResponse expected = expected_status();
        (*c.expect)(expected);
        EXPECT_EQ(*status, expected);
    } else {
        ASSERT_FALSE(status);
        EXPECT_FALSE(status.error().description.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StatusReadTest, ::testing::ValuesIn(status_cases()),
                         [](const auto& info) { return info.param.name; });

TEST(IpStateTest, EveryTextReadsAndWritesBack) {
    for (const auto state : {IpState::Match, IpState::Changed, IpState::Unregistered,
                             IpState::NoSubscription, IpState::Ipv6}) {
        const std::string text(ip_state_text(state));
        const auto read = read_ip_state(json::Value(text));
        ASSERT_TRUE(read) << text;
        EXPECT_EQ(*read, state);
    }
    EXPECT_EQ(ip_state_text(IpState::NoSubscription), "no_subscription");
}

TEST(StatusReadTest, RepeatedKeyKeepsItsLastValue) {
    const auto status = read_text<StatusResponse>(R"({
        "client_ip": "1.1.1.1", "ip_state": "match", "allowed_ips": [], "dns_servers": {},
        "client_ip": "2.2.2.2", "ip_state": "changed"})");
    ASSERT_TRUE(status) << status.error().description;
    EXPECT_EQ(status->client_ip, "2.2.2.2");
    EXPECT_EQ(status->ip_state, IpState::Changed);
}

TEST(StatusReadTest, ArrayFormNeedsEverySixElements) {
    const auto status =
        read_text<StatusResponse>(R"(["5.6.7.8", null, "match", null, [], [null, null]])");
    ASSERT_TRUE(status) << status.error().description;
    StatusResponse expected;
    expected.client_ip = "5.6.7.8";
    EXPECT_EQ(*status, expected);

    for (const auto* text : {R"(["5.6.7.8", null, "match", null, [], [null, null], null])",
                             R"(["5.6.7.8", null, "match", null, []])",
                             R"(["5.6.7.8", "match", null, [], [null, null]])"}) {
        const auto failed = read_text<StatusResponse>(text);
        ASSERT_FALSE(failed) << text;
    }
}

TEST(IntegerFieldTest, AcceptsOnlyIntegersWrittenWithoutFractionOrExponent) {
    struct Case {
        std::string id;
        std::optional<std::int64_t> expected;
    };
    const Case cases[] = {
        {"-5", -5},
        {"0", 0},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"18446744073709551615", std::nullopt},
        {"5.0", std::nullopt},
        {"1e2", std::nullopt},
        {"-0.0", std::nullopt},
        {R"("5")", std::nullopt},
        {"true", std::nullopt},
        {"null", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto read = read_text<AllowedIp>(R"({"ip_address": "1.2.3.4", "id": )" + c.id + "}");
        if (c.expected) {
            ASSERT_TRUE(read) << c.id << ": " << read.error().description;
            EXPECT_EQ(read->id, *c.expected);
        } else {
            EXPECT_FALSE(read) << c.id;
        }
    }
}

TEST(ConnectResponseTest, ReplacedIpsDefaultsOnlyWhenAbsent) {
    const auto without =
        read_text<ConnectResponse>(R"({"detail": "ok", "registered_ip": "1.2.3.4"})");
    ASSERT_TRUE(without) << without.error().description;
    EXPECT_EQ(*without, (ConnectResponse{"ok", "1.2.3.4", {}, std::nullopt}));

    const auto full = read_text<ConnectResponse>(
        R"({"replaced_ips": ["9.9.9.9", "8.8.8.8"], "registered_ip": "1.2.3.4", "detail": "ok",
            "subscription": [1, "Pro", 2, "x", true, "y"]})");
    ASSERT_TRUE(full) << full.error().description;
    EXPECT_EQ(
        *full,
        (ConnectResponse{
            "ok", "1.2.3.4", {"9.9.9.9", "8.8.8.8"}, Subscription{1, "Pro", 2, "x", true, "y"}}));

    for (const auto* text : {
             R"({"detail": "ok", "registered_ip": "1.2.3.4", "replaced_ips": null})",
             R"({"detail": "ok", "registered_ip": "1.2.3.4", "replaced_ips": [null]})",
             R"({"detail": "ok", "registered_ip": "1.2.3.4", "replaced_ips": "9.9.9.9"})",
             R"({"registered_ip": "1.2.3.4"})",
             R"(["ok", "1.2.3.4"])",
             R"(["ok", "1.2.3.4", ["9.9.9.9"]])",
         }) {
        EXPECT_FALSE(read_text<ConnectResponse>(text)) << text;
    }
    const auto array = read_text<ConnectResponse>(R"(["ok", "1.2.3.4", [], null])");
    ASSERT_TRUE(array) << array.error().description;
    EXPECT_EQ(*array, (ConnectResponse{"ok", "1.2.3.4", {}, std::nullopt}));
}

TEST(LoginResponseTest, ReadsTheTokenAndNestedUser) {
    const auto object = read_text<LoginResponse>(
        R"({"token": "t0k", "user": {"id": 42, "email": "a@b.c", "full_name": "نام", "x": 1}})");
    ASSERT_TRUE(object) << object.error().description;
    EXPECT_EQ(*object, (LoginResponse{"t0k", AppUser{42, "a@b.c", "نام"}}));

    const auto array = read_text<LoginResponse>(R"(["t0k", [42, "a@b.c", ""]])");
    ASSERT_TRUE(array) << array.error().description;
    EXPECT_EQ(*array, (LoginResponse{"t0k", AppUser{42, "a@b.c", ""}}));

    for (const auto* text :
         {R"({"token": "t0k", "user": null})", R"({"token": "t0k"})",
          R"({"token": "t0k", "user": {"id": "42", "email": "", "full_name": ""}})"}) {
        EXPECT_FALSE(read_text<LoginResponse>(text)) << text;
    }
}

TEST(ReleaseTest, AllSixFieldsAreRequired) {
    const auto release = read_text<Release>(
        R"({"published_at": "2031-02-03", "mandatory": false, "changelog": "", "sha256": "ab",
            "url": "https://x/setup.exe", "version": "1.0.15", "notes": {"ignored": true}})");
    ASSERT_TRUE(release) << release.error().description;
    EXPECT_EQ(*release, (Release{"1.0.15", "https://x/setup.exe", "ab", "", false, "2031-02-03"}));

    const std::string base =
        R"("version": "1.0.15", "url": "u", "sha256": "s", "changelog": "c", "mandatory": true, "published_at": "p")";
    for (const auto* change :
         {R"("mandatory": null)", R"("published_at": null)", R"("changelog": null)",
          R"("mandatory": "true")", R"("version": 1)"}) {
        EXPECT_FALSE(read_text<Release>("{" + base + ", " + change + "}")) << change;
    }
}

// Every record with the array form that holds all its fields, for the checks all records share.
struct RecordShape {
    std::string name;
    std::size_t fields;
    std::string full_array;
    std::function<Status<json::ReadError>(const json::Value&)> read;
};

void PrintTo(const RecordShape& shape, std::ostream* os) {
    *os << shape.name;
}

template <class R>
std::function<Status<json::ReadError>(const json::Value&)> reader() {
    return [](const json::Value& value) -> Status<json::ReadError> {
        auto record = from_json<R>(value);
        if (!record) {
            return fail(record.error());
        }
        return ok();
    };
}

std::vector<RecordShape> record_shapes() {
    return {
        {"StatusResponse", 6, R"(["1.2.3.4", null, "match", null, [], {}])",
         reader<StatusResponse>()},
        {"Subscription", 6, R"([1, "p", 2, "e", true, "r"])", reader<Subscription>()},
        {"AllowedIp", 2, R"([1, "1.2.3.4"])", reader<AllowedIp>()},
        {"DnsServers", 2, R"([null, "1.1.1.1"])", reader<DnsServers>()},
        {"ClientCountry", 3, R"([null, "Iran", null])", reader<ClientCountry>()},
        {"ConnectResponse", 4, R"(["d", "1.2.3.4", [], null])", reader<ConnectResponse>()},
        {"LoginResponse", 2, R"(["t", [1, "e", "n"]])", reader<LoginResponse>()},
        {"AppUser", 3, R"([1, "e", "n"])", reader<AppUser>()},
        {"Release", 6, R"(["v", "u", "s", "c", false, "p"])", reader<Release>()},
    };
}

class RecordShapeTest : public ::testing::TestWithParam<RecordShape> {};

TEST_P(RecordShapeTest, ArrayFormHasExactlyAsManyElementsAsFields) {
    const RecordShape& shape = GetParam();
    json::Value full = parse(shape.full_array);
    ASSERT_EQ(full.size(), shape.fields);
    const auto read = shape.read(full);
    EXPECT_TRUE(read) << read.error().description;

    const std::string expected =
        "struct " + shape.name + " with " + std::to_string(shape.fields) + " elements";
    json::Value longer = full;
    longer.push_back(nullptr);
    const auto too_long = shape.read(longer);
    ASSERT_FALSE(too_long);
    EXPECT_THAT(too_long.error().description, HasSubstr(expected));

    json::Value shorter = full;
    shorter.erase(shorter.size() - 1);
    const auto too_short = shape.read(shorter);
    ASSERT_FALSE(too_short);
    EXPECT_THAT(too_short.error().description, HasSubstr(expected));
}

TEST_P(RecordShapeTest, OnlyObjectsAndArraysAreRecords) {
    const RecordShape& shape = GetParam();
    for (const auto* text : {"null", "5", "1.5", R"("text")", "true"}) {
        const auto read = shape.read(parse(text));
        ASSERT_FALSE(read) << text;
        EXPECT_THAT(read.error().description, HasSubstr("struct " + shape.name)) << text;
    }
}

INSTANTIATE_TEST_SUITE_P(Records, RecordShapeTest, ::testing::ValuesIn(record_shapes()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace veldrix::api
