#include "elevated_dns_op.h"

#include <utility>

#include "common/uuid.h"
#include "elevation/elevation_client.h"

namespace veldrix::commands {

namespace {

ElevatedOpFailure not_started(std::string text) {
    return {std::move(text), false};
}

// Past a declined prompt, only a failed start says for sure that no helper runs: a failed wait,
// or anything else the launcher reports, may come after the helper changed the adapter.
bool helper_started(const dns::DnsError& error) {
    return !(error.kind == dns::DnsError::Kind::Win32 &&
             error.message == elevation::kHelperStartFailedText);
}

}  // namespace

Result<elevation::ElevationResult, ElevatedOpFailure> run_elevated_dns_op(
    const AppContext& context, elevation::ElevationOp op, std::vector<std::string> servers,
    std::optional<dns::AdapterDns> snapshot, const std::string& refusal_text) {
    const auto request = elevation::build_elevation_request(
        context.data_dir, op, std::move(servers), std::move(snapshot));
    // A fresh name each time: two operations never share a request file.
    const auto request_path = context.data_dir / ("op-" + uuid_v4() + ".json");
    const auto sha256 = elevation::write_elevation_request(request_path, request);
    if (!sha256) {
        return fail(not_started(dns::display_text(sha256.error())));
    }
    auto executable = context.system->executable();
    if (!executable) {
        return fail(not_started(std::move(executable.error())));
    }
    auto result = elevation::run_elevated(*executable, request_path, request, *sha256,
                                          context.system->helper_launcher);
    if (!result) {
        if (result.error().kind == dns::DnsError::Kind::AccessDenied) {
            return fail(not_started(refusal_text));
        }
        return fail(
            ElevatedOpFailure{dns::display_text(result.error()), helper_started(result.error())});
    }
    return std::move(*result);
}

}  // namespace veldrix::commands
