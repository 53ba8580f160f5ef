#pragma once
// One adapter's identity and DNS setting: what an apply snapshots and a later restore puts back.

#include <optional>
#include <string>

#include "common/json.h"
#include "common/result.h"

namespace veldrix::dns {

struct AdapterDns {
    std::string guid;           // the adapter's name as Windows reports it: a GUID in braces
    std::string friendly_name;  // shown to the user
    // The configured servers as one comma-separated list; absent for an automatic setting.
    std::optional<std::string> name_servers;

    friend bool operator==(const AdapterDns&, const AdapterDns&) = default;
};

// The JSON object {"guid", "friendly_name", "name_servers"} in field order, an absent list as null.
// The enclosing file's writer gives it its pretty or compact form.
json::Value to_json_value(const AdapterDns& adapter);

// Reads the object (keys in any order, unknown keys skipped) or an array of exactly the three field
// values. Found by argument-dependent lookup from json::RecordReader.
Result<AdapterDns, json::ReadError> read_record(const json::Value& value, AdapterDns*);

// The form log lines show:
// AdapterDns { guid: "{...}", friendly_name: "Ethernet", name_servers: Some("1.1.1.1") }
std::string debug_text(const AdapterDns& adapter);

}  // namespace veldrix::dns
