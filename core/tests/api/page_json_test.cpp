#include "api/page_json.h"

#include <gtest/gtest.h>

namespace veldrix::api {
namespace {

StatusResponse full_status() {
    StatusResponse status;
    status.client_ip = "5.6.7.8";
    status.client_country = ClientCountry{"IR", "ایران", true};
    status.ip_state = IpState::NoSubscription;
    status.subscription =
        Subscription{-7, "Pro \"plus\"", 3, "2031-01-01T00:00:00Z", false, "۳۰ روز"};
    status.allowed_ips = {AllowedIp{1, "5.6.7.8"}, AllowedIp{2, "9.9.9.9"}};
    status.dns_servers = DnsServers{"10.0.0.1", std::nullopt};
    return status;
}

TEST(StatusPageJsonTest, WritesEveryKeyInFieldOrder) {
    EXPECT_EQ(
        json::write_compact(serialize_status(full_status())),
        R"({"client_ip":"5.6.7.8",)"
        R"("client_country":{"code":"IR","name":"ایران","is_iran":true},)"
        R"("ip_state":"no_subscription",)"
        R"("subscription":{"id":-7,"plan_name":"Pro \"plus\"","max_ips":3,)"
        R"("expires_at":"2031-01-01T00:00:00Z","is_active":false,"remaining_display":"۳۰ روز"},)"
        R"("allowed_ips":[{"id":1,"ip_address":"5.6.7.8"},{"id":2,"ip_address":"9.9.9.9"}],)"
        R"("dns_servers":{"primary":"10.0.0.1","secondary":null}})");
}

TEST(StatusPageJsonTest, AbsentValuesAreWrittenAsNull) {
    StatusResponse status;
    status.client_ip = "5.6.7.8";
    status.ip_state = IpState::Ipv6;
    status.client_country = ClientCountry{std::nullopt, "", std::nullopt};
    EXPECT_EQ(json::write_compact(serialize_status(status)),
              R"({"client_ip":"5.6.7.8","client_country":{"code":null,"name":"","is_iran":null},)"
              R"("ip_state":"ipv6","subscription":null,"allowed_ips":[],)"
              R"("dns_servers":{"primary":null,"secondary":null}})");

    status.client_country.reset();
    EXPECT_TRUE(serialize_status(status).at("client_country").is_null());
}

TEST(StatusPageJsonTest, ReadsBackAsTheSameStatus) {
    const auto read = from_json<StatusResponse>(serialize_status(full_status()));
    ASSERT_TRUE(read) << read.error().description;
    EXPECT_EQ(*read, full_status());
}

TEST(ReleasePageJsonTest, WritesTheSixKeysInFieldOrderOnly) {
    const auto parsed = json::parse_lenient(
        R"({"mandatory": true, "published_at": "2031-02-03T04:05:06Z", "extra": [1],
            "changelog": "line \"one\"\n\\two\t", "sha256": "ab12", "url": "https://x/s.exe",
            "version": "1.0.15"})");
    ASSERT_TRUE(parsed);
    const auto release = from_json<Release>(*parsed);
    ASSERT_TRUE(release) << release.error().description;
    EXPECT_EQ(json::write_compact(serialize_release(*release)),
              R"({"version":"1.0.15","url":"https://x/s.exe","sha256":"ab12",)"
              R"("changelog":"line \"one\"\n\\two\t","mandatory":true,)"
              R"("published_at":"2031-02-03T04:05:06Z"})");
}

}  // namespace
}  // namespace veldrix::api
