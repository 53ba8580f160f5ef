/*
 * Converts elevation requests and results between their structs and JSON text. Writing builds a
 * JSON object key by key and serializes it, pretty for requests and compact for results. Reading
 * parses strictly, then hands the value to the read_record overload picked by a null pointer of
 * the target type; each overload declares its record's keys to a json::RecordReader. Request
 * failures become Internal DnsErrors carrying the reader's description, while result failures
 * collapse to nullopt. The op travels as the text "apply" or "restore", and result_path travels as
 * UTF-8 text.
 */
#include "elevation/elevation_records.h"

#include "common/platform.h"

namespace veldrix::elevation {
namespace {

// Matching is exact and case-sensitive, so "Apply" or " apply" fail with a message that quotes the
// text found.
Result<ElevationOp, json::ReadError> read_op(const json::Value& value) {
    auto text = json::read_text(value);
    if (!text) {
        // A value that is not text passes on the reader's own error unchanged.
        return fail(std::move(text).error());
    }
    if (*text == "apply") {
        return ElevationOp::Apply;
    }
    if (*text == "restore") {
        return ElevationOp::Restore;
    }
    return fail(json::ReadError{"unknown variant \"" + *text + "\", expected apply or restore"});
}

// An absent snapshot is written as an explicit null, so the "snapshot" key appears in both files
// either way.
json::Value optional_snapshot(const std::optional<dns::AdapterDns>& snapshot) {
    return snapshot ? dns::to_json_value(*snapshot) : json::Value(nullptr);
}

}  // namespace

std::string_view op_text(ElevationOp op) {
    return op == ElevationOp::Apply ? "apply" : "restore";
}

std::string_view op_switch(ElevationOp op) {
    return op == ElevationOp::Apply ? "--apply-dns" : "--restore-dns";
}

// The UTF-8 check runs before any JSON is built, so a bad path yields only the error and no
// partial text.
Result<std::string, dns::DnsError> request_file_text(const ElevationRequest& request) {
    auto result_path = platform::path_to_utf8_strict(request.result_path);
    if (!result_path) {
        return fail(dns::DnsError::internal("path contains invalid UTF-8 characters"));
    }
    json::Value value = json::Value::object();
    value["op"] = std::string(op_text(request.op));
    // Servers are written for a restore too, which keeps every key present.
    value["servers"] = request.servers;
    value["snapshot"] = optional_snapshot(request.snapshot);
    value["result_path"] = *result_path;
    value["nonce"] = request.nonce;
    return json::write_pretty(value);
}

// Both a syntax failure and a record failure end as Internal with the reader's description text.
Result<ElevationRequest, dns::DnsError> parse_elevation_request(std::string_view bytes) {
    auto value = json::parse_strict(bytes);
    if (!value) {
        return fail(dns::DnsError::internal(value.error().description));
    }
    // The unnamed pointer parameter only selects the overload and is never read.
    auto request = read_record(*value, static_cast<ElevationRequest*>(nullptr));
    if (!request) {
        return fail(dns::DnsError::internal(request.error().description));
    }
    return std::move(request).value();
}

std::string serialize_elevation_result(const ElevationResult& result) {
    json::Value value = json::Value::object();
    value["ok"] = result.ok;
    value["error"] = result.error ? json::Value(*result.error) : json::Value(nullptr);
    value["snapshot"] = optional_snapshot(result.snapshot);
    return json::write_compact(value);
}

// Every failure becomes nullopt here, so the reader's description is lost.
std::optional<ElevationResult> parse_elevation_result(std::string_view bytes) {
    auto value = json::parse_strict(bytes);
    if (!value) {
        return std::nullopt;
    }
    auto result = read_record(*value, static_cast<ElevationResult*>(nullptr));
    if (!result) {
        return std::nullopt;
    }
    return std::move(result).value();
}

// result_path is read as a string first because JSON holds text, and it is converted to a path
// afterwards.
Result<ElevationRequest, json::ReadError> read_record(const json::Value& value, ElevationRequest*) {
    json::RecordReader reader(value, "struct ElevationRequest",
                              {"op", "servers", "snapshot", "result_path", "nonce"});
    ElevationRequest request;
    std::string result_path;
    reader.read_with("op", request.op, json::Presence::Required, read_op);
    reader.read("servers", request.servers);
    reader.read("snapshot", request.snapshot, json::Presence::Optional);
    reader.read("result_path", result_path);
    reader.read("nonce", request.nonce);
    // The conversion runs whatever the earlier reads gave; finish then produces the record or the
    // reading error.
    request.result_path = platform::path_from_utf8(result_path);
    return reader.finish(std::move(request));
}

Result<ElevationResult, json::ReadError> read_record(const json::Value& value, ElevationResult*) {
    json::RecordReader reader(value, "struct ElevationResult", {"ok", "error", "snapshot"});
    ElevationResult result;
    reader.read("ok", result.ok);
    // error and snapshot are marked Optional, while ok uses the reader's default presence.
    reader.read("error", result.error, json::Presence::Optional);
    reader.read("snapshot", result.snapshot, json::Presence::Optional);
    return reader.finish(std::move(result));
}

}  // namespace veldrix::elevation
