#include "elevation/dns_helper.h"

#include "common/sha256.h"
#include "dns/dns_control.h"
#include "dns/platform_dns.h"
#include "elevation/exchange_files.h"
#include "elevation/helper_run_lock.h"
#include "elevation/request_check.h"

namespace veldrix::elevation {

namespace {

// The outcome, and after a successful apply what it changed, so that it can be undone.
struct Performed {
    ElevationResult result;
    std::optional<dns::AppliedDns> applied;
};

Performed perform(const ElevationRequest& request, dns::DnsBackend& backend) {
    if (!request.snapshot) {
        // A restore has nothing to put back, an apply no adapter it may change.
        const bool restore = request.op == ElevationOp::Restore;
        return {{false, restore ? "snapshot برای بازگردانی موجود نیست" : kNoApplyAdapterText,
                 std::nullopt},
                std::nullopt};
    }
    if (request.op == ElevationOp::Restore) {
        auto restored = backend.set_dns(request.snapshot->guid, request.snapshot->name_servers);
        if (restored || (restored.error().kind == dns::DnsError::Kind::Win32 &&
                         restored.error().code == dns::kWin32ErrorNotFound)) {
            return {{true, std::nullopt, std::nullopt}, std::nullopt};
        }
        return {{false, dns::display_text(restored.error()), std::nullopt}, std::nullopt};
    }
    auto applied = dns::dns_apply(backend, request.snapshot->guid, request.servers);
    if (!applied) {
        return {{false, dns::display_text(applied.error()), std::nullopt}, std::nullopt};
    }
    return {{true, std::nullopt, applied->snapshot}, std::move(applied).value()};
}

}  // namespace

ElevationResult perform_elevation_request(const ElevationRequest& request,
                                          dns::DnsBackend& backend) {
    return perform(request, backend).result;
}

int run_dns_helper(const HelperArgs& args, dns::DnsBackend& backend) {
    // The lock lives in the request's folder: only in one that holds a request as the program
    // writes it, never wherever a relative path or any other file would put it.
    if (!request_path_acceptable(args.request_path)) {
        return kHelperRefused;
    }
    // Held until the helper ends: meanwhile a start-up of the application leaves the record and
    // the files of this run alone. Taken before the request is read, so that a helper that waited
    // for a start-up finds the request it removed gone.
    const auto run_lock =
        HelperRunLock::take(args.request_path.parent_path(), HelperRunLock::Wait::UntilFree);
    if (!run_lock) {
        return kHelperFailed;
    }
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
    // Claimed before the adapter is touched: a change that cannot be reported is lost to the
    // application, and something already at the path is not the helper's to write.
    auto result_file = create_exchange_file(request->result_path);
    if (!result_file) {
        return kHelperFailed;
    }
    const Performed performed = perform(*request, backend);
    if (!std::move(*result_file).write(serialize_elevation_result(performed.result)) &&
        performed.applied) {
        // Back to the list the adapter had, not to the snapshot meant for a later restore.
        const dns::AppliedDns& applied = *performed.applied;
        (void)backend.set_dns(applied.snapshot.guid, applied.found);
        return kHelperFailed;
    }
    return performed.result.ok ? kHelperSucceeded : kHelperFailed;
}

int run_dns_helper(const HelperArgs& args) {
    return run_dns_helper(args, *dns::make_platform_dns_backend());
}

}  // namespace veldrix::elevation
