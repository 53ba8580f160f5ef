#include "elevation/dns_helper.h"

#include "common/sha256.h"
#include "dns/dns_control.h"
#include "dns/platform_dns.h"
#include "elevation/exchange_files.h"
#include "elevation/request_check.h"

namespace veldrix::elevation {

ElevationResult perform_elevation_request(const ElevationRequest& request,
                                          dns::DnsBackend& backend) {
    if (request.op == ElevationOp::Restore) {
        if (!request.snapshot) {
            return {false, "snapshot برای بازگردانی موجود نیست", std::nullopt};
        }
        auto restored = backend.set_dns(request.snapshot->guid, request.snapshot->name_servers);
        if (restored || (restored.error().kind == dns::DnsError::Kind::Win32 &&
                         restored.error().code == dns::kWin32ErrorNotFound)) {
            return {true, std::nullopt, std::nullopt};
        }
        return {false, dns::display_text(restored.error()), std::nullopt};
    }
    auto snapshot = dns::dns_apply(backend, request.servers);
    if (!snapshot) {
        return {false, dns::display_text(snapshot.error()), std::nullopt};
    }
    return {true, std::nullopt, std::move(snapshot).value()};
}

int run_dns_helper(const HelperArgs& args, dns::DnsBackend& backend) {
    auto bytes = read_exchange_file(args.request_path);
    if (!bytes) {
        return kHelperFailed;
    }
    if (sha256_hex(*bytes) != args.request_sha256) {
        return kHelperRefused;
    }
    auto request = parse_elevation_request(*bytes);
    if (!request) {
        return kHelperFailed;
    }
    if (!validate_elevation_request(*request, args.nonce, args.request_path)) {
        return kHelperRefused;
    }
    const ElevationResult result = perform_elevation_request(*request, backend);
    if (!create_exchange_file(request->result_path, serialize_elevation_result(result))) {
        if (result.ok && result.snapshot && request->op == ElevationOp::Apply) {
            (void)backend.set_dns(result.snapshot->guid, result.snapshot->name_servers);
            return kHelperFailed;
        }
    }
    return result.ok ? kHelperSucceeded : kHelperFailed;
}

int run_dns_helper(const HelperArgs& args) {
    return run_dns_helper(args, *dns::make_platform_dns_backend());
}

}  // namespace veldrix::elevation
