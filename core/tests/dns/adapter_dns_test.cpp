/*
 * Tests AdapterDns, a record of an adapter's GUID, friendly name and optional server list, in its
 * JSON forms and its debug text, and also the Persian display text of DnsError. Writing keeps the
 * order guid, friendly_name, name_servers and writes a missing list as null. Reading accepts an
 * object with keys in any order or an array of exactly three items, and refuses other shapes.
 * read_text runs strict parsing and then read_record, so one helper reports both parse errors and
 * shape errors.
 */
#include "dns/adapter_dns.h"

#include <gtest/gtest.h>

#include "dns/dns_error.h"
#include "fake_dns_backend.h"

namespace veldrix::dns {
namespace {

// The friendly name holds Persian text, quotes and a trailing backslash, so the writers must
// escape both kinds of character.
const AdapterDns kWithList{"{6B29FC40-CA47-1067-B31D-00DD010662DA}", "اترنت \"1\"\\",
                           "1.1.1.1,8.8.8.8"};
// Without a server list the adapter counts as automatic, and the list is written as null.
const AdapterDns kAutomatic{"{6B29FC40-CA47-1067-B31D-00DD010662DA}", "Wi-Fi", std::nullopt};

Result<AdapterDns, json::ReadError> read_text(std::string_view text) {
    auto value = json::parse_strict(text);
    if (!value) {
        return fail(value.error());
    }
    return read_record(*value, static_cast<AdapterDns*>(nullptr));
}

TEST(AdapterDnsJson, PrettyFormNestsUnderItsKey) {
    json::Value file = json::Value::object();
    file["snapshot"] = to_json_value(kAutomatic);
    EXPECT_EQ(json::write_pretty(file),
              "{\n"
              "  \"snapshot\": {\n"
              "    \"guid\": \"{6B29FC40-CA47-1067-B31D-00DD010662DA}\",\n"
              "    \"friendly_name\": \"Wi-Fi\",\n"
              "    \"name_servers\": null\n"
              "  }\n"
              "}");
}

TEST(AdapterDnsJson, CompactFormKeepsFieldOrderAndRawUtf8) {
    EXPECT_EQ(json::write_compact(to_json_value(kWithList)),
              "{\"guid\":\"{6B29FC40-CA47-1067-B31D-00DD010662DA}\","
              "\"friendly_name\":\"اترنت \\\"1\\\"\\\\\",\"name_servers\":\"1.1.1.1,8.8.8.8\"}");
    AdapterDns control{"g", "a\x01\nb", std::nullopt};
    EXPECT_EQ(json::write_compact(to_json_value(control)),
              "{\"guid\":\"g\",\"friendly_name\":\"a\\u0001\\nb\",\"name_servers\":null}");
}

TEST(AdapterDnsJson, RoundTripsBothForms) {
    for (const AdapterDns& adapter : {kWithList, kAutomatic}) {
        for (const std::string& text : {json::write_pretty(to_json_value(adapter)),
                                        json::write_compact(to_json_value(adapter))}) {
            // Both the pretty and the compact text must read back to an equal record.
            auto read = read_text(text);
            ASSERT_TRUE(read) << text;
            EXPECT_EQ(*read, adapter);
        }
    }
}

TEST(AdapterDnsJson, ReadsObjectsAndThreeValueArrays) {
    // Keys may come in any order, a missing name_servers reads as automatic and an unknown key
    // such as extra is ignored. The array form must be exactly guid, name, servers.
    const struct {
        const char* text;
        AdapterDns expected;
    } cases[] = {
        {R"({"name_servers":"1.1.1.1","friendly_name":"E","guid":"{g}"})", {"{g}", "E", "1.1.1.1"}},
        {R"({"guid":"{g}","friendly_name":"E"})", {"{g}", "E", std::nullopt}},
        {R"({"guid":"{g}","friendly_name":"E","name_servers":null,"extra":{"a":[1,2]}})",
         {"{g}", "E", std::nullopt}},
        {R"(["{g}","E",null])", {"{g}", "E", std::nullopt}},
        {R"(["{g}","E","8.8.8.8"])", {"{g}", "E", "8.8.8.8"}},
    };
    for (const auto& c : cases) {
        auto read = read_text(c.text);
        ASSERT_TRUE(read) << c.text;
        EXPECT_EQ(*read, c.expected) << c.text;
    }
}

TEST(AdapterDnsJson, RefusesMalformedRecords) {
    // Refused are a missing or non-string guid or name, servers given as an array, a repeated key,
    // arrays of two or four items, and a bare string.
    for (const char* text : {
             R"({"friendly_name":"E","name_servers":null})",
             R"({"guid":"{g}"})",
             R"({"guid":null,"friendly_name":"E"})",
             R"({"guid":"{g}","friendly_name":7})",
             R"({"guid":"{g}","friendly_name":"E","name_servers":["1.1.1.1"]})",
             R"({"guid":"{g}","guid":"{h}","friendly_name":"E"})",
             R"(["{g}","E"])",
             R"(["{g}","E",null,null])",
             R"("{g}")",
         }) {
        EXPECT_FALSE(read_text(text)) << text;
    }
}

TEST(AdapterDnsDebug, QuotesAndEscapesItsTexts) {
    EXPECT_EQ(debug_text(kAutomatic),
              "AdapterDns { guid: \"{6B29FC40-CA47-1067-B31D-00DD010662DA}\", friendly_name: "
              "\"Wi-Fi\", name_servers: None }");
    EXPECT_EQ(debug_text(AdapterDns{"{g}",
                                    "a\"b\\c\nd\te\x01\x7f"
                                    "\xC2\x85"
                                    "اترنت",
                                    "1.1.1.1"}),
              "AdapterDns { guid: \"{g}\", friendly_name: \"a\\\"b\\\\c\\nd\\te\\u{1}\\u{7f}\\u{85}"
              "اترنت\", name_servers: Some(\"1.1.1.1\") }");
}

TEST(DnsErrorText, GivesThePersianSentence) {
    const struct {
        DnsError error;
        const char* text;
    } cases[] = {
        {DnsError::no_active_connection(), "اتصال شبکه فعالی پیدا نشد"},
        {DnsError::win32_code(1168), "خطای ویندوز (1168): Win32 error 1168"},
        {DnsError::win32("پیام", 4294967295u), "خطای ویندوز (4294967295): پیام"},
        {DnsError::internal("سرور DNS نامعتبر است"), "خطای داخلی: سرور DNS نامعتبر است"},
        {DnsError::access_denied(), "برای ست کردن DNS اجازه ادمین لازم است"},
        {DnsError::adapter_changed(), "شبکه در حین تغییر DNS عوض شد. دوباره تلاش کنید."},
    };
    // win32_code alone supplies "Win32 error N" as its message, and the code 4294967295 prints as
    // unsigned in full.
    for (const auto& c : cases) {
        EXPECT_EQ(display_text(c.error), c.text);
    }
}

}  // namespace
}  // namespace veldrix::dns
