/*
 * Checks `is_ipv4_address`, `is_ipv6_address` and `is_ip_address` against one table of strings, so
 * each text's two verdicts are tested together and `is_ip_address` must equal their OR.
 */
#include "dns/ip_address.h"

#include <gtest/gtest.h>

namespace veldrix::dns {
namespace {

TEST(IpAddress, RecognisesAddressLiteralsOnly) {
    // Each row gives the expected IPv4 and IPv6 answers, and no row expects both; texts with
    // leading zeros, signs, ports, zone suffixes, brackets or trailing spaces expect neither, so
    // only bare literals pass.
    const struct {
        const char* text;
        bool ipv4;
        bool ipv6;
    } cases[] = {
        {"1.1.1.1", true, false},
        {"0.0.0.0", true, false},
        {"255.255.255.255", true, false},
        {"256.1.1.1", false, false},
        {"01.1.1.1", false, false},
        {"1.1.1", false, false},
        {"1.1.1.1.1", false, false},
        {"1..1.1", false, false},
        {"1.1.1.1 ", false, false},
        {"+1.1.1.1", false, false},
        {"1.1.1.1:53", false, false},
        {"", false, false},
        {"::", false, true},
        {"::1", false, true},
        {"fe80::1", false, true},
        {"FE80::ABCD:1", false, true},
        {"2001:db8:0:0:0:0:0:1", false, true},
        {"2001:db8::", false, true},
        {"::ffff:192.0.2.1", false, true},
        {"1:2:3:4:5:6:1.2.3.4", false, true},
        {"1:2:3:4:5:6:7::", false, true},
        {"1:2:3:4:5:6:7:8:9", false, false},
        {"1:2:3:4:5:6:7", false, false},
        {"1:2:3:4::5:6:7:8", false, false},
        {"1::2::3", false, false},
        {":::", false, false},
        {":1::", false, false},
        {"1::2:", false, false},
        {"12345::", false, false},
        {"fe80::1%eth0", false, false},
        {"[::1]", false, false},
        {"::1.2.3.4:5", false, false},
        {"1.2.3.4::", false, false},
        {"g::1", false, false},
    };
    for (const auto& c : cases) {
        // Streaming the text names the failing row, which the loop would otherwise hide behind one
        // shared line.
        EXPECT_EQ(is_ipv4_address(c.text), c.ipv4) << c.text;
        EXPECT_EQ(is_ipv6_address(c.text), c.ipv6) << c.text;
        EXPECT_EQ(is_ip_address(c.text), c.ipv4 || c.ipv6) << c.text;
    }
}

}  // namespace
}  // namespace veldrix::dns
