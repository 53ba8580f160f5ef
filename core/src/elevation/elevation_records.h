#pragma once
// The two files through which the application and its elevated helper talk: the request (pretty
// JSON, written by the application) and the result (compact JSON, written by the helper).
//
// Reading either: one JSON value with only white space around it, keys in any order, unknown keys
// skipped, no key twice, every value of its field's kind; or an array of exactly one value per
// field in field order.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/result.h"
#include "dns/adapter_dns.h"
#include "dns/dns_error.h"

namespace veldrix::elevation {

enum class ElevationOp { Apply, Restore };

// "apply" / "restore": the request file's text.
std::string_view op_text(ElevationOp op);
// "--apply-dns" / "--restore-dns": the helper's command-line switch.
std::string_view op_switch(ElevationOp op);

struct ElevationRequest {
    ElevationOp op = ElevationOp::Apply;
    std::vector<std::string> servers;  // what an apply sets; a restore ignores them
    // What a restore puts back. An apply's is the setting the application recorded before the
    // prompt: its guid names the only adapter the apply may change, and the rest is not used.
    std::optional<dns::AdapterDns> snapshot;
    std::filesystem::path result_path;  // "result-<uuid>.json" beside the request file
    std::string nonce;                  // a version-4 UUID, repeated on the command line

    friend bool operator==(const ElevationRequest&, const ElevationRequest&) = default;
};

struct ElevationResult {
    bool ok = false;
    std::optional<std::string> error;  // the Persian text of the failure
    // After a successful apply: the previous setting as the helper found it right before its
    // change (dns_apply's snapshot).
    std::optional<dns::AdapterDns> snapshot;

    friend bool operator==(const ElevationResult&, const ElevationResult&) = default;
};

// The request file's exact bytes: two-space pretty JSON, keys in field order, every key written,
// no line end after the closing brace. Fails with Internal "path contains invalid UTF-8
// characters" when result_path is not valid Unicode.
Result<std::string, dns::DnsError> request_file_text(const ElevationRequest& request);
// Internal carrying the JSON reader's description on failure.
Result<ElevationRequest, dns::DnsError> parse_elevation_request(std::string_view bytes);

// The result file's exact bytes: compact JSON {"ok","error","snapshot"}, no line end.
std::string serialize_elevation_result(const ElevationResult& result);
std::optional<ElevationResult> parse_elevation_result(std::string_view bytes);

Result<ElevationRequest, json::ReadError> read_record(const json::Value& value, ElevationRequest*);
Result<ElevationResult, json::ReadError> read_record(const json::Value& value, ElevationResult*);

}  // namespace veldrix::elevation
