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

// An adapter's setting from before the service's servers were set on it, and those servers: for
// the connect under way, on the disk before the helper touches the adapter, so that a run killed
// at any point after it leaves what puts the adapter back; for another adapter, what still puts
// it back.
struct PendingApply {
    dns::AdapterDns snapshot;
    std::vector<std::string> servers;
    // The name of the connect's request file in the data folder ("op-<uuid>.json"): only the
    // result of that request tells what the connect did.
    std::optional<std::string> request = std::nullopt;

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
    // The records of the other adapters left on the service's servers (one that could not be put
    // back, one a recovery or a start kept), one per adapter. An adapter's record stands in one
    // place, but for the connected adapter's after a connect killed on it was followed by one
    // elsewhere: that record stands here too, and counts over `applied`, as it may hold a setting
    // the user made since.
    std::vector<PendingApply> other_adapters;

    friend bool operator==(const AppState&, const AppState&) = default;
};

Result<PendingApply, json::ReadError> read_record(const json::Value& value, PendingApply*);

// Object form, or an array of the first four or all five field values. A file without
// "pending_apply" or "other_adapters" (every file of an older version) reads as no connect under
// way and no other adapter's record.
Result<AppState, json::ReadError> read_record(const json::Value& value, AppState* record);

// The five keys in field order, absent optionals as null; "pending_apply" follows only when a
// connect is under way, and "other_adapters" only when it holds a record, so that the file keeps
// the form every reader of it knows. An older version skips both keys: it forgets such records
// rather than misread them.
json::Value to_json_value(const AppState& state);

}  // namespace veldrix::state
