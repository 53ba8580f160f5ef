#pragma once
// The application's side of the elevated helper: build the request, write it, start the helper
// and read its result. Callers run the sequence under the DNS lock:
//     auto request = build_elevation_request(data_dir, op, servers, snapshot);
//     auto request_path = data_dir / ("op-" + uuid_v4() + ".json");
//     auto sha256 = write_elevation_request(request_path, request);
//     auto result = run_elevated(executable, request_path, request, *sha256);

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "dns/adapter_dns.h"
#include "dns/dns_error.h"
#include "elevation/elevation_records.h"
#include "elevation/helper_launch.h"

namespace veldrix::elevation {

// The result path is "result-<fresh UUID>.json" in the folder; the nonce another fresh UUID.
ElevationRequest build_elevation_request(const std::filesystem::path& folder, ElevationOp op,
                                         std::vector<std::string> servers,
                                         std::optional<dns::AdapterDns> snapshot);

// Creates the request file's folder (private to the user) and writes the request file as a new
// file renamed over the name (state::write_file_atomically): whatever stood there, a link
// included, is replaced, never written through. Gives the SHA-256 (lower-case hexadecimal) of the
// bytes written, which the helper's command line carries. Failures are Internal with the system's
// text, or with "path contains invalid UTF-8 characters"; NoSpace with the
// system's text when the disk had no room.
Result<std::string, dns::DnsError> write_elevation_request(
    const std::filesystem::path& request_path, const ElevationRequest& request);

// Nothing on any failure.
std::optional<ElevationResult> read_elevation_result(const std::filesystem::path& path);

// Starts the helper on the written request and waits for it without a time limit. The result is
// read from the request's result_path as built here, never from what the request file says by
// then. After the helper ran, the result and request files are removed; a missing or unreadable
// result is ok false "نتیجه helper خوانده نشد", or the text of a NoSpace DnsError when the folder
// has no room left for one (the helper's exit code does not tell), and an ok result with a
// non-zero exit code is ok false "helper با کد <code> خارج شد". A declined prompt or the helper's
// exit code 1223 is AccessDenied; these and the launcher's other failures leave both files in
// place.
Result<ElevationResult, dns::DnsError> run_elevated(
    const std::filesystem::path& executable, const std::filesystem::path& request_path,
    const ElevationRequest& request, std::string_view request_sha256,
    const HelperLauncher& launcher = system_helper_launcher());

}  // namespace veldrix::elevation
