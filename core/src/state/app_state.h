#pragma once
// The content of state.json: whether the service's DNS servers are set on an adapter by this
// client, the snapshot to restore, what was applied and when, and every service server learned so
// far.

#include <optional>
#include <string>
#include <vector>

#include "common/json.h"
#include "dns/adapter_dns.h"

namespace veldrix::state {

struct AppState {
    bool connected = false;
    // The adapter and its DNS setting as they were before the service's servers were set.
    std::optional<dns::AdapterDns> applied;
    std::vector<std::string> servers;
    std::optional<std::string> applied_at;  // RFC 3339 in UTC; kept as written, never parsed
    std::vector<std::string> known_servers;

    friend bool operator==(const AppState&, const AppState&) = default;
};

// Object form, or an array of the first four or all five field values.
Result<AppState, json::ReadError> read_record(const json::Value& value, AppState* record);

// All five keys in field order; absent optionals as null.
json::Value to_json_value(const AppState& state);

}  // namespace veldrix::state
