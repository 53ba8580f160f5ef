#include "recovery/recovery_notice.h"

#include <gtest/gtest.h>

#include "common/json.h"

namespace veldrix::recovery {
namespace {

constexpr std::string_view kZeroWidthNonJoiner = "\xE2\x80\x8C";

api::StatusResponse status_with(api::IpState state) {
    api::StatusResponse status;
    status.client_ip = "5.6.7.8";
    status.ip_state = state;
    return status;
}

TEST(RecoveryNoticeTest, OnlyAChangedAddressIsNamedAsTheCause) {
    struct Case {
        std::optional<api::StatusResponse> status;
        std::string_view expected;
    };
    const Case cases[] = {
        {status_with(api::IpState::Changed), kIpChangedNotice},
        {status_with(api::IpState::Match), kDnsRemovedNotice},
        {status_with(api::IpState::Unregistered), kDnsRemovedNotice},
        {status_with(api::IpState::NoSubscription), kDnsRemovedNotice},
        {status_with(api::IpState::Ipv6), kDnsRemovedNotice},
        {std::nullopt, kDnsRemovedNotice},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(recovery_notice_text(c.status), c.expected);
    }
}

TEST(RecoveryNoticeTest, TextsHaveTheirExactBytes) {
    EXPECT_EQ(kIpChangedNotice.size(), 155u);
    EXPECT_EQ(kDnsRemovedNotice.size(), 89u);
    EXPECT_NE(kIpChangedNotice.find(std::string("آی") + std::string(kZeroWidthNonJoiner) + "پی"),
              std::string_view::npos);
    EXPECT_EQ(kDnsRemovedNotice.find(kZeroWidthNonJoiner), std::string_view::npos);
}

TEST(RecoveryNoticeTest, JoinerSurvivesTheWayToThePage) {
    const json::Value notice = {
        {"message", recovery_notice_text(status_with(api::IpState::Changed))}};
    const std::string written = json::write_compact(notice);
    EXPECT_NE(written.find(kZeroWidthNonJoiner), std::string::npos);
    const auto read = json::parse_strict(written);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->at("message").get<std::string>(), kIpChangedNotice);
}

}  // namespace
}  // namespace veldrix::recovery
