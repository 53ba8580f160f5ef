#pragma once
// The elevated helper run: one apply or restore on the request file that the application wrote,
// with the outcome in a result file beside it and in the exit code. It sets up nothing else: no
// window, tray, single-instance guard or log.

#include "dns/dns_backend.h"
#include "elevation/elevation_records.h"
#include "elevation/helper_command_line.h"

namespace veldrix::elevation {

inline constexpr int kHelperSucceeded = 0;
inline constexpr int kHelperFailed = 1;   // the operation failed, or the request was unreadable
inline constexpr int kHelperRefused = 2;  // the request failed its checks

// restore: set_dns with the snapshot (absent: automatic); the adapter no longer existing
// (ERROR_NOT_FOUND) counts as success. apply: dns_apply with the servers on the adapter that the
// snapshot's guid names, reporting dns_apply's own snapshot; without a snapshot nothing changes.
ElevationResult perform_elevation_request(const ElevationRequest& request,
                                          dns::DnsBackend& backend);

// First takes the run lock of the request file's folder (HelperRunLock), waiting while another
// holds it, and keeps it until it returns. Then reads the request file once; bytes whose SHA-256
// is not the command line's are refused before they are parsed. Then the request is parsed and
// checked (validate_elevation_request), the result file is created new at its result_path, and
// only then is the request performed as its own op says, whatever the switch was. When the result
// file cannot be created, nothing is changed; when an applied change cannot be written there, the
// adapter gets back the list it had, so the application, which sees no result, finds it as it
// was. Returns the exit code: kHelperFailed for a lock that cannot be taken, an unreadable
// request, a result file that cannot be created or a failed operation, kHelperRefused for a
// relative request path or a refused request (no result file then), else kHelperSucceeded.
int run_dns_helper(const HelperArgs& args, dns::DnsBackend& backend);
// On the platform's adapters: WindowsDnsBackend, or the simulated network on Linux.
int run_dns_helper(const HelperArgs& args);

}  // namespace veldrix::elevation
