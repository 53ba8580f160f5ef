#pragma once
// The logic of the adapter DNS control on top of DnsBackend: apply with snapshot and rollback,
// the applied check, and the choice of the snapshot that a restore puts back.
//
// Server lists: a list text is joined with "," and split at commas, blanks and semicolons; entries
// are trimmed of Unicode white space and compared exactly, byte for byte. "Service servers" are the
// addresses the caller counts as the service's.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "dns/adapter_dns.h"
#include "dns/dns_backend.h"
#include "dns/dns_error.h"

namespace veldrix::dns {

// Cuts at every comma, blank and semicolon, trims the pieces and drops the empty ones; order and
// duplicates stay. A tab is not a separator.
std::vector<std::string> split_servers(std::string_view list);

// Whether the active adapter's configured list shares at least one address with the service
// servers. No configured list, or no service servers, is false.
Result<bool, DnsError> dns_applied(DnsBackend& backend,
                                   const std::vector<std::string>& service_servers);

// What an apply changed on the adapter.
struct AppliedDns {
    // What a later restore puts back: the configured list as it was, or absent when it was
    // automatic or already exactly the service's servers (in any order).
    AdapterDns snapshot;
    // The list exactly as the adapter had it (absent: automatic). Undoing the apply sets this, not
    // the snapshot, which would turn an adapter already on the service's servers automatic.
    std::optional<std::string> found;

    friend bool operator==(const AppliedDns&, const AppliedDns&) = default;
};

// Sets the service servers (trimmed, blanks dropped, joined with ",") on the adapter `guid` while
// it is the active one: the network may have switched since the caller chose it, and its setting
// was recorded for that adapter only. Another active adapter fails with AdapterChanged and nothing
// is changed. When the set fails, the list it found is put back once (its own failure ignored) and
// the first error is returned.
Result<AppliedDns, DnsError> dns_apply(DnsBackend& backend, std::string_view guid,
                                       const std::vector<std::string>& service_servers);

// The snapshot that dns_apply with these servers would report if it ran now, without changing
// anything: what a caller records before the apply, so that the change can always be undone.
// Fails as dns_apply does before its change.
Result<AdapterDns, DnsError> snapshot_before_apply(DnsBackend& backend,
                                                   const std::vector<std::string>& service_servers);

// Whether some non-blank entry of the list, trimmed, equals some entry of the service servers,
// trimmed.
bool contains_any_server(const std::vector<std::string>& list,
                         const std::vector<std::string>& service_servers);

// Absent list: valid. Otherwise the list cut at commas and blanks (untrimmed, empty pieces
// dropped) must hold at least one piece, and every piece must be an IPv4 or IPv6 address.
bool snapshot_is_valid(const AdapterDns& snapshot);

// The adapter with the current servers minus the service servers (absent when none is left).
AdapterDns snapshot_without_servers(const AdapterDns& adapter,
                                    const std::vector<std::string>& current_servers,
                                    const std::vector<std::string>& service_servers);

// The stored snapshot when it is for this adapter, valid and free of service servers; otherwise
// the current servers minus the service servers.
AdapterDns choose_snapshot(const std::optional<AdapterDns>& stored, const AdapterDns& adapter,
                           const std::vector<std::string>& current_servers,
                           const std::vector<std::string>& service_servers);

}  // namespace veldrix::dns
