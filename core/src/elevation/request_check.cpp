#include "elevation/request_check.h"

#include <string>

#include "common/platform.h"
#include "common/text.h"
#include "common/uuid.h"
#include "dns/dns_control.h"
#include "dns/ip_address.h"
#include "elevation/leftover_exchange_files.h"
#include "state/data_files.h"

namespace veldrix::elevation {
namespace {

dns::DnsError invalid_result_path() {
    return dns::DnsError::internal("مسیر نتیجه نامعتبر است");
}

dns::DnsError invalid_servers() {
    return dns::DnsError::internal("سرور DNS نامعتبر است");
}

bool is_result_file_name(const std::filesystem::path& name) {
    const std::string text = platform::path_to_utf8(name);
    constexpr std::string_view prefix = "result-";
    constexpr std::string_view suffix = ".json";
    return text.size() == prefix.size() + 36 + suffix.size() && text.starts_with(prefix) &&
           text.ends_with(suffix) && is_uuid_v4(std::string_view(text).substr(prefix.size(), 36));
}

}  // namespace

// Blank entries are what dns_apply drops; every other entry must be an address.
bool apply_servers_acceptable(const std::vector<std::string>& servers) {
    std::size_t addresses = 0;
    for (const auto& server : servers) {
        const std::string_view trimmed = text::trim(server);
        if (trimmed.empty()) {
            continue;
        }
        if (!dns::is_ip_address(trimmed) || ++addresses > kMaxServers) {
            return false;
        }
    }
    return true;
}

bool request_path_acceptable(const std::filesystem::path& request_path) {
    return request_path.is_absolute() &&
           is_request_file_name(platform::path_to_utf8(request_path.filename())) &&
           state::entry_kind(request_path) == state::EntryKind::RegularFile &&
           state::entry_kind(request_path.parent_path()) == state::EntryKind::Folder;
}

Status<dns::DnsError> validate_elevation_request(const ElevationRequest& request,
                                                 std::string_view nonce,
                                                 const std::filesystem::path& request_path) {
    if (request.nonce != nonce) {
        return fail(dns::DnsError::internal("nonce نامعتبر است"));
    }
    const auto& result_path = request.result_path;
    if (!request_path.is_absolute() || !result_path.is_absolute() ||
        !is_result_file_name(result_path.filename()) ||
        result_path.parent_path() != request_path.parent_path()) {
        return fail(invalid_result_path());
    }
    if (request.op == ElevationOp::Apply) {
        if (!request.snapshot) {
            return fail(dns::DnsError::internal(kNoApplyAdapterText));
        }
        if (!apply_servers_acceptable(request.servers)) {
            return fail(invalid_servers());
        }
    } else if (request.snapshot && !dns::snapshot_is_valid(*request.snapshot)) {
        return fail(invalid_servers());
    }
    return {};
}

}  // namespace veldrix::elevation
