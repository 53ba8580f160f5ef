#pragma once
// What the elevated helper checks before it acts on a request. The helper runs with administrator
// rights on a file that other programs of the user could have written, so it takes nothing from it
// that it cannot confine.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "dns/dns_error.h"
#include "elevation/elevation_records.h"

namespace veldrix::elevation {

// At most this many servers in an apply's list, blank entries not counted. A restore's snapshot
// may hold any number: the request file's size bounds it.
inline constexpr std::size_t kMaxServers = 8;

// An apply request without the snapshot that names its adapter.
inline constexpr char kNoApplyAdapterText[] = "snapshot برای اعمال DNS موجود نیست";

// Whether the helper accepts these servers for an apply: every entry that is not blank is an IPv4
// or IPv6 address apart from white space around it, and there are at most kMaxServers of them.
bool apply_servers_acceptable(const std::vector<std::string>& servers);

// Whether the helper may make its lock beside the request file and read it: an absolute path to a
// regular file (no link) named as the program names its requests ("op-*.json"), directly in a
// folder that is no link. Looks at the entries alone, never at the content: the helper reads the
// request only once it holds the lock. Elevated, the helper must make nothing in a folder that
// the program did not give it.
bool request_path_acceptable(const std::filesystem::path& request_path);

// Fails with Internal:
// - "nonce نامعتبر است" when the request's nonce is not byte for byte the command line's;
// - "مسیر نتیجه نامعتبر است" unless both paths are absolute and the result path is
//   "result-<version-4 UUID>.json" directly in the request file's folder;
// - for an apply, kNoApplyAdapterText without a snapshot (it names the adapter), and "سرور DNS
//   نامعتبر است" unless apply_servers_acceptable (blank entries, and a list without any other, are
//   left to the apply, which drops or refuses them);
// - for a restore with a snapshot, "سرور DNS نامعتبر است" unless its list is absent (automatic)
//   or IP addresses separated by commas or blanks (snapshot_is_valid). Its guid is left to the
//   restore, which fails with the GUID parser's text.
// A restore ignores the servers and an apply uses only its snapshot's guid, which the apply
// compares with the active adapter's, so neither is checked further.
Status<dns::DnsError> validate_elevation_request(const ElevationRequest& request,
                                                 std::string_view nonce,
                                                 const std::filesystem::path& request_path);

}  // namespace veldrix::elevation
