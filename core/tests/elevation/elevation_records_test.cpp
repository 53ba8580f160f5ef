/*
 * Tests the text form of the two files exchanged with the elevated helper. The request is written
 * pretty-printed by request_file_text and read by parse_elevation_request. The result is written
 * compact by serialize_elevation_result and read by parse_elevation_result. Exact-form tests pin
 * the written bytes, including key order and the escaping of quotes, backslashes and non-ASCII
 * text, and a round trip checks that reading gives back what was written. Two parameterized suites
 * list texts that each reader must accept or refuse, covering key order, unknown keys, positional
 * arrays, duplicate keys, value types, trailing data and encoding.
 */
#include "elevation/elevation_records.h"

#include <gtest/gtest.h>

#include <string>

#include "case_name.h"
#include "common/platform.h"
#include "fake_dns_backend.h"

namespace veldrix::elevation {
namespace {

// These fixed inputs let the expected texts below be spelled out byte for byte; the Windows result
// path mixes backslashes with non-ASCII text.
const std::string kGuid = "{6B29FC40-CA47-1067-B31D-00DD010662DA}";
const std::string kNonce = "0f8fad5b-d9cb-469f-a165-70867728950e";
const std::string kWindowsResult =
    "C:\\Users\\کاربر\\AppData\\Roaming\\Veldrix\\result-7c9e6679-7425-40de-944b-e07fc1f90ae7.json";

TEST(RequestFile, ApplyIsWrittenInItsExactForm) {
    ElevationRequest request{ElevationOp::Apply,
                             {"10.0.0.1", "10.0.0.2"},
                             std::nullopt,
                             platform::path_from_utf8(kWindowsResult),
                             kNonce};
    // The request is written with a two-space indent, one key per line in the order op, servers,
    // snapshot, result_path, nonce, and each backslash in the path is doubled.
    EXPECT_EQ(
        request_file_text(request).value(),
        "{\n"
        "  \"op\": \"apply\",\n"
        "  \"servers\": [\n"
        "    \"10.0.0.1\",\n"
        "    \"10.0.0.2\"\n"
        "  ],\n"
        "  \"snapshot\": null,\n"
        "  \"result_path\": "
        "\"C:\\\\Users\\\\کاربر\\\\AppData\\\\Roaming\\\\Veldrix\\\\result-7c9e6679-7425-40de-"
        "944b-e07fc1f90ae7.json\",\n"
        "  \"nonce\": \"0f8fad5b-d9cb-469f-a165-70867728950e\"\n"
        "}");
}

TEST(RequestFile, RestoreWithSnapshotAndNoServersIsWrittenInItsExactForm) {
    ElevationRequest request{ElevationOp::Restore,
                             {},
                             dns::AdapterDns{kGuid, "اترنت \"خانه\"", "192.168.1.1,8.8.8.8"},
                             platform::path_from_utf8("/home/u/result-x.json"),
                             kNonce};
    // An empty server list is written as [] on one line, and the quotes inside the friendly name
    // are escaped.
    EXPECT_EQ(request_file_text(request).value(),
              "{\n"
              "  \"op\": \"restore\",\n"
              "  \"servers\": [],\n"
              "  \"snapshot\": {\n"
              "    \"guid\": \"{6B29FC40-CA47-1067-B31D-00DD010662DA}\",\n"
              "    \"friendly_name\": \"اترنت \\\"خانه\\\"\",\n"
              "    \"name_servers\": \"192.168.1.1,8.8.8.8\"\n"
              "  },\n"
              "  \"result_path\": \"/home/u/result-x.json\",\n"
              "  \"nonce\": \"0f8fad5b-d9cb-469f-a165-70867728950e\"\n"
              "}");
}

#ifndef _WIN32
TEST(RequestFile, AResultPathThatIsNotUnicodeIsNotWritten) {
    ElevationRequest request;
    // The byte 0xff cannot appear in valid UTF-8, so turning this path into request text fails
    // with an internal error.
    request.result_path = std::filesystem::path("/data/result-\xff.json");
    EXPECT_EQ(request_file_text(request).error(),
              dns::DnsError::internal("path contains invalid UTF-8 characters"));
}
#endif

TEST(RequestFile, ReadsBackWhatWasWritten) {
    // A server with a leading blank, an IPv6 address and a snapshot without name servers must all
    // come back unchanged after writing and reading.
    ElevationRequest request{ElevationOp::Restore,
                             {" 1.1.1.1", "fe80::1"},
                             dns::AdapterDns{kGuid, "وای‌فای", std::nullopt},
                             platform::path_from_utf8(kWindowsResult),
                             kNonce};
    EXPECT_EQ(parse_elevation_request(request_file_text(request).value()).value(), request);
}

TEST(ResultFile, IsWrittenCompactInItsExactForm) {
    // Result text has no whitespace, and a missing error, snapshot or name server list is written
    // as null.
    EXPECT_EQ(serialize_elevation_result({true, std::nullopt, dns::AdapterDns{kGuid, "Wi-Fi", {}}}),
              "{\"ok\":true,\"error\":null,\"snapshot\":{\"guid\":\"{6B29FC40-CA47-1067-B31D-"
              "00DD010662DA}\",\"friendly_name\":\"Wi-Fi\",\"name_servers\":null}}");
    EXPECT_EQ(serialize_elevation_result({false, "خطای داخلی: سرور DNS نامعتبر است", {}}),
              "{\"ok\":false,\"error\":\"خطای داخلی: سرور DNS نامعتبر است\",\"snapshot\":null}");
}

// The reading rules, shared by both files.
struct ReadingCase {
    // name labels the case in test output through PrintTo and CaseName, and readable says whether
    // the parser must accept text.
    const char* name;
    std::string text;
    bool readable;
};

// Prints only the label, so a failure names the case rather than dumping its whole text.
void PrintTo(const ReadingCase& c, std::ostream* out) {
    *out << c.name;
}

const std::string kSnapshotObject =
    R"({"guid": "{6B29FC40-CA47-1067-B31D-00DD010662DA}", "friendly_name": "Ethernet",)"
    R"( "name_servers": "1.1.1.1"})";

// Builds a well-formed request, with op, servers and snapshot each replaceable by raw JSON text,
// so a case can vary one field and keep the rest valid.
std::string request_text(const std::string& op = R"("apply")",
                         const std::string& servers = R"(["1.1.1.1"])",
                         const std::string& snapshot = "null") {
    return R"({"op": )" + op + R"(, "servers": )" + servers + R"(, "snapshot": )" + snapshot +
           R"(, "result_path": "/d/result-x.json", "nonce": "n"})";
}

class RequestReading : public ::testing::TestWithParam<ReadingCase> {};

TEST_P(RequestReading, FollowsTheReadingRules) {
    const auto request = parse_elevation_request(GetParam().text);
    EXPECT_EQ(request.ok(), GetParam().readable)
        << (request ? std::string("read") : request.error().message);
}

// Accepted: surrounding whitespace, any key order, unknown keys of any type, a missing snapshot,
// and positional arrays of exactly five request fields or three snapshot fields. Refused: op in
// another case, with blanks or as a number; servers null, a string or holding a number; missing
// servers or nonce; null result_path; duplicate keys at either level; a byte-order mark; a second
// value; truncation; empty input; and invalid UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Cases, RequestReading,
    ::testing::Values(
        ReadingCase{"plain", request_text(), true},
        ReadingCase{"restore", request_text(R"("restore")"), true},
        ReadingCase{"white space around the value", " \n\t" + request_text() + "\r\n ", true},
        ReadingCase{"keys in another order, unknown keys of any kind skipped",
                    R"({"nonce": "n", "extra": {"op": 1}, "result_path": "/d/r", "more": [null],)"
                    R"( "servers": [], "op": "restore"})",
                    true},
        ReadingCase{"snapshot missing",
                    R"({"op": "apply", "servers": [], "result_path": "/d/r", "nonce": "n"})", true},
        ReadingCase{"snapshot as an object", request_text(R"("restore")", "[]", kSnapshotObject),
                    true},
        ReadingCase{"snapshot as an array of its three fields",
                    request_text(R"("restore")", "[]",
                                 R"(["{6B29FC40-CA47-1067-B31D-00DD010662DA}", "E", null])"),
                    true},
        ReadingCase{"the whole request as an array of its five fields",
                    R"(["apply", ["1.1.1.1"], null, "/d/r", "n"])", true},
        ReadingCase{"an array of four fields", R"(["apply", ["1.1.1.1"], null, "/d/r"])", false},
        ReadingCase{"an array of six fields", R"(["apply", [], null, "/d/r", "n", "n"])", false},
        ReadingCase{"op in another letter case", request_text(R"("Apply")"), false},
        ReadingCase{"op with blanks", request_text(R"(" apply")"), false},
        ReadingCase{"op unknown", request_text(R"("remove")"), false},
        ReadingCase{"op as a number", request_text("0"), false},
        ReadingCase{"servers null", request_text(R"("apply")", "null"), false},
        ReadingCase{"servers as one text", request_text(R"("apply")", R"("1.1.1.1")"), false},
        ReadingCase{"a server that is a number", request_text(R"("apply")", R"(["1.1.1.1", 8])"),
                    false},
        ReadingCase{"servers missing",
                    R"({"op": "apply", "snapshot": null, "result_path": "/d/r", "nonce": "n"})",
                    false},
        ReadingCase{"nonce missing",
                    R"({"op": "apply", "servers": [], "snapshot": null, "result_path": "/d/r"})",
                    false},
        ReadingCase{"result_path null",
                    R"({"op": "apply", "servers": [], "result_path": null, "nonce": "n"})", false},
        ReadingCase{"a key given twice",
                    R"({"op": "apply", "servers": [], "result_path": "/d/r", "nonce": "n",)"
                    R"( "nonce": "n"})",
                    false},
        ReadingCase{"a key given twice inside the snapshot",
                    request_text(R"("restore")", "[]",
                                 R"({"guid": "g", "friendly_name": "E", "guid": "g"})"),
                    false},
        ReadingCase{"snapshot without guid",
                    request_text(R"("restore")", "[]", R"({"friendly_name": "E"})"), false},
        ReadingCase{"snapshot as a text", request_text(R"("restore")", "[]", R"("x")"), false},
        ReadingCase{"a byte-order mark", "\xEF\xBB\xBF" + request_text(), false},
        ReadingCase{"a second value after the first", request_text() + " {}", false},
        ReadingCase{"cut off", request_text().substr(0, 40), false},
        ReadingCase{"empty", "", false},
        ReadingCase{"a text that is not UTF-8", request_text(R"("apply")", "[\"1.1.1.1\xff\"]"),
                    false}),
    testing::CaseName());

class ResultReading : public ::testing::TestWithParam<ReadingCase> {};

TEST_P(ResultReading, FollowsTheReadingRules) {
    // Only whether a value came back is compared; unlike the request suite, no parser message is
    // printed.
    EXPECT_EQ(parse_elevation_result(GetParam().text).has_value(), GetParam().readable);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResultReading,
    ::testing::Values(ReadingCase{"compact", R"({"ok":true,"error":null,"snapshot":null})", true},
                      ReadingCase{"only ok", R"({"ok":false})", true},
                      ReadingCase{"pretty, keys in another order, unknown key",
                                  "{\n  \"snapshot\": " + kSnapshotObject +
                                      ",\n  \"x\": 1,\n  \"ok\": true\n}",
                                  true},
                      ReadingCase{"an array of three", R"([false, "e", null])", true},
                      ReadingCase{"an array of two", R"([false, "e"])", false},
                      ReadingCase{"ok missing", R"({"error":"e"})", false},
                      ReadingCase{"ok as a text", R"({"ok":"true"})", false},
                      ReadingCase{"ok as a number", R"({"ok":1})", false},
                      ReadingCase{"error as a number", R"({"ok":false,"error":5})", false},
                      ReadingCase{"ok twice", R"({"ok":true,"ok":false})", false},
                      ReadingCase{"a line end and more", "{\"ok\":true}\nx", false},
                      ReadingCase{"not an object", R"("ok")", false}),
    testing::CaseName());

TEST(ResultFile, ReadsItsFields) {
    // A missing error or snapshot reads as nullopt, and in array form the snapshot's three items
    // map in order to guid, friendly_name and name_servers.
    EXPECT_EQ(parse_elevation_result(R"({"ok":false,"error":"e"})"),
              (ElevationResult{false, "e", std::nullopt}));
    EXPECT_EQ(parse_elevation_result(R"([true, null, ["g", "Wi-Fi", "1.1.1.1"]])"),
              (ElevationResult{true, std::nullopt, dns::AdapterDns{"g", "Wi-Fi", "1.1.1.1"}}));
}

TEST(RequestFile, ReadsItsFields) {
    // Servers are kept exactly as written, blanks included, and the object snapshot maps field by
    // field to AdapterDns.
    const auto request =
        parse_elevation_request(request_text(R"("restore")", R"([" 1.1.1.1 "])", kSnapshotObject))
            .value();
    EXPECT_EQ(request.op, ElevationOp::Restore);
    EXPECT_EQ(request.servers, std::vector<std::string>{" 1.1.1.1 "});
    EXPECT_EQ(request.snapshot, (dns::AdapterDns{kGuid, "Ethernet", "1.1.1.1"}));
    EXPECT_EQ(request.result_path, platform::path_from_utf8("/d/result-x.json"));
    EXPECT_EQ(request.nonce, "n");
}

}  // namespace
}  // namespace veldrix::elevation
