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

// A connect that is about to set the service's servers: the adapter's setting before the change,
// on the disk before the helper touches the adapter, so that a run killed at any point after it
// leaves what puts the adapter back.
struct PendingApply {
    dns::AdapterDns snapshot;
    std::vector<std::string> servers;

    friend bool operator==(const PendingApply&, const PendingApply&) = default;
};

struct AppState {
    bool connected = false;
    // The adapter and its DNS setting as they were before the service's servers were set.
    std::optional<dns::AdapterDns> applied;
    std::vector<std::string> servers;
    std::optional<std::string> applied_at;  // RFC 3339 in UTC; kept as written, never parsed
    std::vector<std::string> known_servers;
    // Present only while a connect is under way, or after a run that was killed during one.
    std::optional<PendingApply> pending_apply;

    friend bool operator==(const AppState&, const AppState&) = default;
};

Result<PendingApply, json::ReadError> read_record(const json::Value& value, PendingApply*);

// Object form, or an array of the first four or all five field values. A file without
// "pending_apply" (every file of an older version) reads as no connect under way.
Result<AppState, json::ReadError> read_record(const json::Value& value, AppState* record);

// The five keys in field order, absent optionals as null; "pending_apply" follows only when a
// connect is under way, so that the file keeps the form every reader of it knows.
json::Value to_json_value(const AppState& state);

}  // namespace veldrix::state
