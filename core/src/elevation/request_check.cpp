#include "elevation/request_check.h"

#include <string>

#include "common/platform.h"
#include "common/text.h"
#include "common/uuid.h"
#include "dns/adapter_guid.h"
#include "dns/dns_control.h"
#include "dns/ip_address.h"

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

bool servers_are_addresses(const std::vector<std::string>& servers) {
    if (servers.size() > kMaxServers) {
        return false;
    }
    for (const auto& server : servers) {
        if (!dns::is_ip_address(text::trim(server))) {
            return false;
        }
    }
    return true;
}

// The pieces that snapshot_is_valid looks at: cut at commas and blanks, empty pieces dropped.
std::size_t list_pieces(std::string_view list) {
    std::size_t pieces = 0;
    bool in_piece = false;
    for (const char c : list) {
        const bool separator = c == ',' || c == ' ';
        if (!separator && !in_piece) {
            ++pieces;
        }
        in_piece = !separator;
    }
    return pieces;
}

Status<dns::DnsError> validate_snapshot(const dns::AdapterDns& snapshot) {
    if (auto guid = dns::parse_adapter_guid(snapshot.guid); !guid) {
        return fail(std::move(guid).error());
    }
    if (!dns::snapshot_is_valid(snapshot) ||
        (snapshot.name_servers && list_pieces(*snapshot.name_servers) > kMaxServers)) {
        return fail(invalid_servers());
    }
    return {};
}

}  // namespace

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
        if (!servers_are_addresses(request.servers)) {
            return fail(invalid_servers());
        }
    } else if (request.snapshot) {
        return validate_snapshot(*request.snapshot);
    }
    return {};
}

}  // namespace veldrix::elevation
