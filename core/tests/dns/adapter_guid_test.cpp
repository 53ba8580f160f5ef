/*
 * Tests parse_adapter_guid, which turns adapter GUID text into an AdapterGuid. The accepted
 * spellings show that surrounding white space is trimmed, braces may be doubled, reversed or
 * unbalanced, hyphens may be left out and a urn:uuid: prefix is allowed. The refused inputs must
 * come back as an internal DnsError that quotes the input.
 */
#include "dns/adapter_guid.h"

#include <gtest/gtest.h>

#include "fake_dns_backend.h"

namespace veldrix::dns {
namespace {

// The value that every accepted spelling must produce.
const AdapterGuid kGuid{
    0x6B29FC40, 0xCA47, 0x1067, {0xB3, 0x1D, 0x00, 0xDD, 0x01, 0x06, 0x62, 0xDA}};

TEST(ParseAdapterGuid, AcceptsTheStandardFormsWithOrWithoutBraces) {
    for (const char* text : {
             "{6B29FC40-CA47-1067-B31D-00DD010662DA}",
             "6b29fc40-ca47-1067-b31d-00dd010662da",
             "  {6B29FC40-CA47-1067-B31D-00DD010662DA}\t",
             "{{6B29FC40-CA47-1067-B31D-00DD010662DA}}",
             "}6B29FC40-CA47-1067-B31D-00DD010662DA{",
             "{6B29FC40-CA47-1067-B31D-00DD010662DA",
             "6B29FC40CA471067B31D00DD010662DA",
             "urn:uuid:6b29fc40-ca47-1067-b31d-00dd010662da",
             "{urn:uuid:6B29FC40-CA47-1067-B31D-00DD010662DA}",
         }) {
        auto guid = parse_adapter_guid(text);
        ASSERT_TRUE(guid) << text;
        EXPECT_EQ(*guid, kGuid) << text;
    }
}

// A digit too few or too many, a misplaced hyphen, a non-hex Z, a space inside the braces and the
// prefix with the hyphenless form all fail.
TEST(ParseAdapterGuid, RefusesOtherTextNamingItUntrimmed) {
    for (const char* text : {
             "",
             " ",
             "{}",
             "6B29FC40-CA47-1067-B31D-00DD010662D",
             "6B29FC40-CA47-1067-B31D-00DD010662DAA",
             "6B29FC40CA47-1067-B31D-00DD010662DA-",
             "6B29FC40-CA47-1067-B31D-00DD01066ZDA",
             "6B29FC40-CA47-1067-B31D-00DD010662DA }",
             "urn:uuid:6B29FC40CA471067B31D00DD010662DA",
             "Ethernet",
         }) {
        auto guid = parse_adapter_guid(text);
        ASSERT_FALSE(guid) << text;
        // The message carries the input exactly as given, untrimmed, so " " is reported with its
        // space.
        EXPECT_EQ(guid.error(), DnsError::internal(std::string("GUID نامعتبر: ") + text));
    }
}

}  // namespace
}  // namespace veldrix::dns
