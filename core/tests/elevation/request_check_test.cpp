/*
 * Tests validate_elevation_request, which checks a request the helper read against the nonce and
 * request path given on its command line. Each CheckCase holds a request, the command-line nonce
 * and request path (valid ones by default), and the exact error expected, or none when the check
 * must pass. One parameterized test runs every case. Most cases start from valid_apply or
 * valid_restore and change one field through changed, so each differs from a passing request in a
 * single respect. The groups cover the nonce, where the result file may lie, an apply's servers
 * and a restore's snapshot.
 */
#include "elevation/request_check.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "case_name.h"
#include "common/platform.h"
#include "fake_dns_backend.h"

namespace veldrix::elevation {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
// Paths are built from UTF-8 text through path_from_utf8; the Windows folder holds non-ASCII
// letters.
const fs::path kFolder = platform::path_from_utf8(R"(C:\Users\علی\AppData\Roaming\Veldrix)");
const fs::path kOtherFolder = platform::path_from_utf8(R"(C:\Windows\System32)");
#else
const fs::path kFolder = platform::path_from_utf8("/home/ali/.local/share/Veldrix");
const fs::path kOtherFolder = platform::path_from_utf8("/etc");
#endif
// A lowercase UUID; the Nonce cases show that upper case or blanks around it are refused.
const std::string kNonce = "0f8fad5b-d9cb-469f-a165-70867728950e";
// "result-", a lowercase version-4 UUID, then ".json"; the ResultPath cases vary each part.
const std::string kResultName = "result-7c9e6679-7425-40de-944b-e07fc1f90ae7.json";
// The request lies in kFolder, the folder that the result must also lie in.
const fs::path kRequestPath = kFolder / "op-16fd2706-8baf-433b-82eb-8c7fada847da.json";
const std::string kGuid = "{6B29FC40-CA47-1067-B31D-00DD010662DA}";

// Errors are compared with operator==, so the expected values below fix the exact error each check
// returns.
const dns::DnsError kBadNonce = dns::DnsError::internal("nonce نامعتبر است");
const dns::DnsError kBadResultPath = dns::DnsError::internal("مسیر نتیجه نامعتبر است");
const dns::DnsError kBadServers = dns::DnsError::internal("سرور DNS نامعتبر است");

// Two IPv4 servers, a snapshot naming the adapter, a result in the request's folder and the
// command line's nonce; this passes as it is.
ElevationRequest valid_apply() {
    return {ElevationOp::Apply,
            {"10.0.0.1", "10.0.0.2"},
            dns::AdapterDns{kGuid, "Ethernet", std::string("192.168.1.1")},
            kFolder / kResultName,
            kNonce};
}

// name_servers is left as given; std::nullopt is the "automatic" case below.
ElevationRequest valid_restore(std::optional<std::string> name_servers) {
    return {ElevationOp::Restore,
            {},
            dns::AdapterDns{kGuid, "Ethernet", std::move(name_servers)},
            kFolder / kResultName,
            kNonce};
}

std::vector<std::string> addresses(int count) {
    std::vector<std::string> list;
    for (int i = 1; i <= count; ++i) {
        list.push_back("10.0.0." + std::to_string(i));
    }
    return list;
}

std::string joined(const std::vector<std::string>& list) {
    std::string text;
    for (const auto& entry : list) {
        // No comma goes before the first entry, because text is still empty then: {"a", "b"} gives
        // "a,b".
        text += (text.empty() ? "" : ",") + entry;
    }
    return text;
}

struct CheckCase {
    const char* name;
    ElevationRequest request;
    std::optional<dns::DnsError> error;
    // Defaults match valid_apply, so most cases give only a name, a request and the error.
    std::string nonce = kNonce;
    fs::path request_path = kRequestPath;
};

void PrintTo(const CheckCase& c, std::ostream* out) {
    *out << c.name;
}

// Takes the request by value, so each case changes its own copy.
ElevationRequest changed(ElevationRequest request,
                         const std::function<void(ElevationRequest&)>& change) {
    change(request);
    return request;
}

class RequestCheck : public ::testing::TestWithParam<CheckCase> {};

TEST_P(RequestCheck, AcceptsOnlyWhatTheHelperCanConfine) {
    const auto& c = GetParam();
    const auto checked = validate_elevation_request(c.request, c.nonce, c.request_path);
    if (c.error) {
        // Asserted first so that error() is read only on a failed check; an unexpected failure
        // prints its message.
        ASSERT_FALSE(checked);
        EXPECT_EQ(checked.error(), *c.error);
    } else {
        EXPECT_TRUE(checked) << checked.error().message;
    }
}

// The nonce must match the command line's exactly, letter case and blanks included.
INSTANTIATE_TEST_SUITE_P(
    Nonce, RequestCheck,
    ::testing::Values(CheckCase{"the same nonce", valid_apply(), std::nullopt},
                      CheckCase{"a nonce in upper case on the command line", valid_apply(),
                                kBadNonce, "0F8FAD5B-D9CB-469F-A165-70867728950E"},
                      CheckCase{"blanks around the file's nonce",
                                changed(valid_apply(), [](auto& r) { r.nonce = " " + kNonce; }),
                                kBadNonce},
                      CheckCase{"another nonce", valid_apply(), kBadNonce,
                                "16fd2706-8baf-433b-82eb-8c7fada847da"}),
    testing::CaseName());

// A result must lie directly in the request's folder, with the folder compared exactly and both
// paths absolute, and be named result-<lowercase version-4 UUID>.json; relative paths are refused
// even when both share a folder.
INSTANTIATE_TEST_SUITE_P(
    ResultPath, RequestCheck,
    ::testing::Values(
        CheckCase{
            "a result in another folder",
            changed(valid_apply(), [](auto& r) { r.result_path = kOtherFolder / kResultName; }),
            kBadResultPath},
        CheckCase{
            "a result in a sub folder",
            changed(valid_apply(), [](auto& r) { r.result_path = kFolder / "sub" / kResultName; }),
            kBadResultPath},
        CheckCase{"a result in the parent folder",
                  changed(valid_apply(),
                          [](auto& r) { r.result_path = kFolder.parent_path() / kResultName; }),
                  kBadResultPath},
        CheckCase{
            "a result path that climbs out",
            changed(valid_apply(), [](auto& r) { r.result_path = kFolder / ".." / kResultName; }),
            kBadResultPath},
        CheckCase{"a result folder in another letter case",
                  changed(valid_apply(),
                          [](auto& r) {
                              // Differs from kFolder only in letter case and is still refused, so
                              // folder names are not case-folded.
                              r.result_path = kFolder.parent_path() / "veldrix" / kResultName;
                          }),
                  kBadResultPath},
        CheckCase{"a relative result path",
                  changed(valid_apply(), [](auto& r) { r.result_path = kResultName; }),
                  kBadResultPath},
        CheckCase{"relative paths in the same relative folder",
                  changed(valid_apply(),
                          [](auto& r) { r.result_path = fs::path("Veldrix") / kResultName; }),
                  kBadResultPath, kNonce, fs::path("Veldrix") / "op-1.json"},
        CheckCase{"no folder on either side",
                  changed(valid_apply(), [](auto& r) { r.result_path = kResultName; }),
                  kBadResultPath, kNonce, fs::path("op-1.json")},
        CheckCase{"a result named otherwise",
                  changed(valid_apply(), [](auto& r) { r.result_path = kFolder / "result.json"; }),
                  kBadResultPath},
        CheckCase{"a result named like a request",
                  changed(valid_apply(),
                          [](auto& r) {
                              // A request-style "op-" prefix is refused; only "result-" is
                              // accepted.
                              r.result_path =
                                  kFolder / "op-7c9e6679-7425-40de-944b-e07fc1f90ae7.json";
                          }),
                  kBadResultPath},
        CheckCase{"a result named after a UUID in upper case",
                  changed(valid_apply(),
                          [](auto& r) {
                              // The UUID's hex digits must be lowercase.
                              r.result_path =
                                  kFolder / "result-7C9E6679-7425-40DE-944B-E07FC1F90AE7.json";
                          }),
                  kBadResultPath},
        CheckCase{"a result named after a UUID of version 1",
                  changed(valid_apply(),
                          [](auto& r) {
                              // Version digit 1 instead of 4 is refused.
                              r.result_path =
                                  kFolder / "result-7c9e6679-7425-10de-944b-e07fc1f90ae7.json";
                          }),
                  kBadResultPath},
        CheckCase{"a result with another extension",
                  changed(valid_apply(),
                          [](auto& r) {
                              // The name must end at ".json".
                              r.result_path =
                                  kFolder / "result-7c9e6679-7425-40de-944b-e07fc1f90ae7.json.lnk";
                          }),
                  kBadResultPath},
        CheckCase{
            "a result path ending in a separator",
            changed(valid_apply(), [](auto& r) { r.result_path = kFolder / kResultName / ""; }),
            kBadResultPath}),
    testing::CaseName());

// An apply takes at most eight non-blank entries, each a single IPv4 or IPv6 address with optional
// white space around it, and no port, zone, host name, list or line break inside.
INSTANTIATE_TEST_SUITE_P(
    ApplyServers, RequestCheck,
    ::testing::Values(
        CheckCase{"IPv4 and IPv6 with white space around",
                  changed(valid_apply(),
                          [](auto& r) {
                              // A leading blank and a trailing tab are allowed around an address.
                              r.servers = {" 10.0.0.1\t", "2001:db8::1"};
                          }),
                  std::nullopt},
        CheckCase{"eight servers",
                  changed(valid_apply(), [](auto& r) { r.servers = addresses(8); }), std::nullopt},
        CheckCase{"no servers: left to the apply, which refuses them",
                  changed(valid_apply(), [](auto& r) { r.servers.clear(); }), std::nullopt},
        CheckCase{"nine servers", changed(valid_apply(), [](auto& r) { r.servers = addresses(9); }),
                  kBadServers},
        CheckCase{"a host name",
                  changed(valid_apply(), [](auto& r) { r.servers = {"dns.example.com"}; }),
                  kBadServers},
        CheckCase{"a port", changed(valid_apply(), [](auto& r) { r.servers = {"10.0.0.1:53"}; }),
                  kBadServers},
        CheckCase{"two addresses in one entry",
                  changed(valid_apply(), [](auto& r) { r.servers = {"10.0.0.1,10.0.0.2"}; }),
                  kBadServers},
        CheckCase{"a zone", changed(valid_apply(), [](auto& r) { r.servers = {"fe80::1%12"}; }),
                  kBadServers},
        // The service sends an empty secondary for a plan with one resolver; the apply drops it.
        CheckCase{"an empty entry",
                  changed(valid_apply(),
                          [](auto& r) {
                              // The empty secondary passes the check.
                              r.servers = {"10.0.0.1", ""};
                          }),
                  std::nullopt},
        CheckCase{"a blank entry",
                  changed(valid_apply(),
                          [](auto& r) {
                              // A blank entry may come first, before the real server.
                              r.servers = {" \t", "10.0.0.1"};
                          }),
                  std::nullopt},
        CheckCase{"only blank entries: left to the apply, which refuses them",
                  changed(valid_apply(),
                          [](auto& r) {
                              // The check lets these through; the apply refuses them later.
                              r.servers = {"", " "};
                          }),
                  std::nullopt},
        CheckCase{"eight servers and blank entries",
                  changed(valid_apply(),
                          [](auto& r) {
                              // Eight addresses plus three empty entries at the front make eleven
                              // entries, yet this passes: blanks do not count toward the limit of
                              // eight.
                              r.servers = addresses(8);
                              r.servers.insert(r.servers.begin(), 3, "");
                          }),
                  std::nullopt},
        CheckCase{"a blank entry beside one that is no address",
                  changed(valid_apply(),
                          [](auto& r) {
                              // A blank entry does not hide the other one, which is refused
                              // because of the blank inside it.
                              r.servers = {"", "10.0.0.1 x"};
                          }),
                  kBadServers},
        CheckCase{"a line break inside",
                  changed(valid_apply(), [](auto& r) { r.servers = {"10.0.0.1\n10.0.0.2"}; }),
                  kBadServers},
        // It names the adapter; the apply compares that with the active adapter's guid.
        CheckCase{"an apply uses only its snapshot's guid",
                  changed(valid_apply(),
                          [](auto& r) {
                              // On an apply, the snapshot's other fields, even the "x" guid and
                              // "junk" name servers, go unchecked.
                              r.snapshot = dns::AdapterDns{"x", "E", "junk"};
                          }),
                  std::nullopt},
        CheckCase{"an apply without a snapshot",
                  changed(valid_apply(), [](auto& r) { r.snapshot.reset(); }),
                  dns::DnsError::internal(kNoApplyAdapterText)}),
    testing::CaseName());

// A restore's snapshot list may be separated by commas, blanks or both, has no length limit, and
// each item must be an address; an empty string is refused, while std::nullopt passes as
// automatic.
INSTANTIATE_TEST_SUITE_P(
    RestoreSnapshot, RequestCheck,
    ::testing::Values(
        CheckCase{"automatic", valid_restore(std::nullopt), std::nullopt},
        CheckCase{"addresses separated by commas and blanks",
                  valid_restore("192.168.1.1, 8.8.8.8 fe80::1"), std::nullopt},
        CheckCase{"nine addresses", valid_restore(joined(addresses(9))), std::nullopt},
        // A snapshot the program took is restorable however long the list was.
        CheckCase{"two hundred addresses", valid_restore(joined(addresses(200))), std::nullopt},
        CheckCase{"many addresses and one that is not",
                  valid_restore(joined(addresses(200)) + ",dns.example.com"), kBadServers},
        CheckCase{"a semicolon", valid_restore("1.1.1.1;8.8.8.8"), kBadServers},
        CheckCase{"a tab", valid_restore("1.1.1.1\t8.8.8.8"), kBadServers},
        CheckCase{"an empty list", valid_restore(""), kBadServers},
        CheckCase{"a host name", valid_restore("1.1.1.1,dns.example.com"), kBadServers},
        CheckCase{
            "a GUID without braces",
            changed(valid_restore("1.1.1.1"),
                    [](auto& r) { r.snapshot->guid = "6b29fc40-ca47-1067-b31d-00dd010662da"; }),
            std::nullopt},
        // Left to the restore, which fails with the GUID parser's own text.
        CheckCase{
            "a guid that is no GUID",
            changed(valid_restore("1.1.1.1"), [](auto& r) { r.snapshot->guid = "{not-a-guid}"; }),
            std::nullopt},
        CheckCase{"a restore without a snapshot: left to the restore, which refuses it",
                  changed(valid_restore(std::nullopt), [](auto& r) { r.snapshot.reset(); }),
                  std::nullopt},
        CheckCase{"a restore ignores its servers",
                  changed(valid_restore(std::nullopt),
                          [](auto& r) {
                              // Forty servers and one invalid entry still pass, since a restore
                              // does not check its servers at all.
                              r.servers = addresses(40);
                              r.servers.push_back("not an address");
                          }),
                  std::nullopt}),
    testing::CaseName());

}  // namespace
}  // namespace veldrix::elevation
