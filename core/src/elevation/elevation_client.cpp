/*
 * The application side of the elevated helper. build_elevation_request fixes a fresh result path
 * and nonce, and write_elevation_request writes the request atomically and returns the SHA-256 of
 * those bytes. run_elevated passes the op, request path, nonce and hash to the launcher, then
 * reads the result from the path set at build time. It then removes both files and turns a missing
 * result, or an ok result with a non-zero exit code, into a failed result.
 */
#include "elevation/elevation_client.h"

#include <system_error>

#include "common/data_folder.h"
#include "common/sha256.h"
#include "common/uuid.h"
#include "elevation/exchange_files.h"
#include "elevation/helper_command_line.h"
#include "state/data_files.h"

namespace veldrix::elevation {
namespace {

void remove_quietly(const std::filesystem::path& path) {
    // Errors are ignored, and a file that is already gone is fine.
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

// One allocation unit of the common disks, above any result the helper writes: where its result
// found no room, a file of this size finds none either.
constexpr std::size_t kResultFileBound = 4096;

ElevationResult failed_result(std::string error) {
    return {false, std::move(error), std::nullopt};
}

}  // namespace

ElevationRequest build_elevation_request(const std::filesystem::path& folder, ElevationOp op,
                                         std::vector<std::string> servers,
                                         std::optional<dns::AdapterDns> snapshot) {
    ElevationRequest request;
    // A fresh UUID in each name keeps one run's result file apart from another's in the same
    // folder.
    request.result_path = folder / ("result-" + uuid_v4() + ".json");
    request.nonce = uuid_v4();
    request.op = op;
    request.servers = std::move(servers);
    request.snapshot = std::move(snapshot);
    return request;
}

Result<std::string, dns::DnsError> write_elevation_request(
    const std::filesystem::path& request_path, const ElevationRequest& request) {
    // A bare file name has no parent, so no folder is created.
    if (request_path.has_parent_path()) {
        if (auto created = create_private_folder(request_path.parent_path()); !created) {
            return fail(dns::DnsError::internal(std::move(created).error()));
        }
    }
    auto text = request_file_text(request);
    if (!text) {
        return fail(std::move(text).error());
    }
    if (auto written = state::write_file_atomically(request_path, *text); !written) {
        auto failure = std::move(written).error();
        // A full disk stays its own NoSpace kind, so callers can tell it apart from other write
        // failures.
        return fail(failure.no_space ? dns::DnsError::no_space(std::move(failure.description))
                                     : dns::DnsError::internal(std::move(failure.description)));
    }
    // The hash is taken over exactly the bytes written, and the helper compares it with the file
    // it reads.
    return sha256_hex(*text);
}

std::optional<ElevationResult> read_elevation_result(const std::filesystem::path& path) {
    auto bytes = read_exchange_file(path);
    if (!bytes) {
        return std::nullopt;
    }
    return parse_elevation_result(*bytes);
}

Result<ElevationResult, dns::DnsError> run_elevated(const std::filesystem::path& executable,
                                                    const std::filesystem::path& request_path,
                                                    const ElevationRequest& request,
                                                    std::string_view request_sha256,
                                                    const HelperLauncher& launcher) {
    auto exit_code = launcher(
        executable, helper_parameters(request.op, request_path, request.nonce, request_sha256));
    // The launcher's own errors are returned as they are, and the request file stays in place.
    if (!exit_code) {
        return fail(std::move(exit_code).error());
    }
    // The declined-prompt code becomes AccessDenied before any result is read, leaving both files
    // in place.
    if (*exit_code == kErrorCancelled) {
        return fail(dns::DnsError::access_denied());
    }
    std::optional<ElevationResult> result = read_elevation_result(request.result_path);
    // Asked while the request still takes its room, as it did while the helper ran.
    const bool no_room = !result && state::has_no_room_for(request_path, kResultFileBound);
    remove_quietly(request.result_path);
    remove_quietly(request_path);
    if (!result) {
        // Without a result, the NoSpace text is used when the folder is full, and otherwise the
        // fixed text.
        return failed_result(no_room ? dns::display_text(dns::DnsError::no_space({}))
                                     : std::string("نتیجه helper خوانده نشد"));
    }
    // Only an ok result is overridden. A failed result is returned whatever the exit code, so the
    // helper's own error text is kept.
    if (*exit_code != 0 && result->ok) {
        return failed_result("helper با کد " + std::to_string(*exit_code) + " خارج شد");
    }
    return std::move(*result);
}

}  // namespace veldrix::elevation
