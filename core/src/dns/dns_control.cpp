#include "dns/dns_control.h"

#include <algorithm>

#include "common/text.h"
#include "dns/ip_address.h"

namespace veldrix::dns {

namespace {

// Trimmed, non-blank entries joined with ",".
std::string join_trimmed(const std::vector<std::string>& entries) {
    std::string joined;
    for (const auto& entry : entries) {
        const std::string_view trimmed = text::trim(entry);
        if (trimmed.empty()) {
            continue;
        }
        if (!joined.empty()) {
            joined += ',';
        }
        joined += trimmed;
    }
    return joined;
}

bool equals_any_trimmed(std::string_view candidate, const std::vector<std::string>& entries) {
    return std::any_of(entries.begin(), entries.end(),
                       [&](const std::string& entry) { return text::trim(entry) == candidate; });
}

struct ActiveSetting {
    AdapterDns adapter;
    std::optional<std::string> servers;  // the configured list; absent when automatic
};

Result<ActiveSetting, DnsError> read_active_setting(DnsBackend& backend) {
    auto adapter = backend.active_adapter();
    if (!adapter) {
        return fail(std::move(adapter).error());
    }
    auto servers = backend.get_dns(adapter->guid);
    if (!servers) {
        return fail(std::move(servers).error());
    }
    return ActiveSetting{std::move(adapter).value(), std::move(servers).value()};
}

std::vector<std::string> sorted(std::vector<std::string> tokens) {
    std::sort(tokens.begin(), tokens.end());
    return tokens;
}

// The wanted list and the active adapter's setting, as an apply finds them before its change.
struct ApplyPlan {
    std::string wanted;
    ActiveSetting current;
    AdapterDns snapshot;
};

Result<ApplyPlan, DnsError> plan_apply(DnsBackend& backend,
                                       const std::vector<std::string>& service_servers) {
    std::string wanted = join_trimmed(service_servers);
    if (wanted.empty()) {
        return fail(DnsError::internal("سرور DNS نامعتبر است"));
    }
    auto current = read_active_setting(backend);
    if (!current) {
        return fail(std::move(current).error());
    }
    // Already exactly the service's servers: a restore should give automatic DNS, not these.
    std::optional<std::string> previous = current->servers;
    if (previous && sorted(split_servers(*previous)) == sorted(split_servers(wanted))) {
        previous.reset();
    }
    AdapterDns snapshot{current->adapter.guid, current->adapter.friendly_name, std::move(previous)};
    return ApplyPlan{std::move(wanted), std::move(current).value(), std::move(snapshot)};
}

}  // namespace

std::vector<std::string> split_servers(std::string_view list) {
    std::vector<std::string> servers;
    for (const std::string_view piece : text::split(list, ", ;")) {
        const std::string_view trimmed = text::trim(piece);
        if (!trimmed.empty()) {
            servers.emplace_back(trimmed);
        }
    }
    return servers;
}

Result<bool, DnsError> dns_applied(DnsBackend& backend,
                                   const std::vector<std::string>& service_servers) {
    auto current = read_active_setting(backend);
    if (!current) {
        return fail(std::move(current).error());
    }
    if (!current->servers) {
        return false;
    }
    const auto wanted = split_servers(join_trimmed(service_servers));
    for (const auto& token : split_servers(*current->servers)) {
        if (std::find(wanted.begin(), wanted.end(), token) != wanted.end()) {
            return true;
        }
    }
    return false;
}

Result<AppliedDns, DnsError> dns_apply(DnsBackend& backend, std::string_view guid,
                                       const std::vector<std::string>& service_servers) {
    auto plan = plan_apply(backend, service_servers);
    if (!plan) {
        return fail(std::move(plan).error());
    }
    if (plan->current.adapter.guid != guid) {
        return fail(DnsError::adapter_changed());
    }
    if (auto set = backend.set_dns(guid, plan->wanted); !set) {
        (void)backend.set_dns(guid, plan->current.servers);
        return fail(std::move(set).error());
    }
    return AppliedDns{std::move(plan->snapshot), std::move(plan->current.servers)};
}

Result<AdapterDns, DnsError> snapshot_before_apply(
    DnsBackend& backend, const std::vector<std::string>& service_servers) {
    auto plan = plan_apply(backend, service_servers);
    if (!plan) {
        return fail(std::move(plan).error());
    }
    return std::move(plan->snapshot);
}

bool contains_any_server(const std::vector<std::string>& list,
                         const std::vector<std::string>& service_servers) {
    return std::any_of(list.begin(), list.end(), [&](const std::string& entry) {
        const std::string_view trimmed = text::trim(entry);
        return !trimmed.empty() && equals_any_trimmed(trimmed, service_servers);
    });
}

bool snapshot_is_valid(const AdapterDns& snapshot) {
    if (!snapshot.name_servers) {
        return true;
    }
    bool any = false;
    for (const std::string_view piece : text::split(*snapshot.name_servers, ", ")) {
        if (piece.empty()) {
            continue;
        }
        if (!is_ip_address(piece)) {
            return false;
        }
        any = true;
    }
    return any;
}

AdapterDns snapshot_without_servers(const AdapterDns& adapter,
                                    const std::vector<std::string>& current_servers,
                                    const std::vector<std::string>& service_servers) {
    std::vector<std::string> kept;
    for (const auto& server : current_servers) {
        if (!equals_any_trimmed(text::trim(server), service_servers)) {
            kept.push_back(server);
        }
    }
    std::string joined = join_trimmed(kept);
    return AdapterDns{
        adapter.guid, adapter.friendly_name,
        joined.empty() ? std::nullopt : std::optional<std::string>(std::move(joined))};
}

AdapterDns choose_snapshot(const std::optional<AdapterDns>& stored, const AdapterDns& adapter,
                           const std::vector<std::string>& current_servers,
                           const std::vector<std::string>& service_servers) {
    if (stored && stored->guid == adapter.guid && snapshot_is_valid(*stored)) {
        const auto tokens = stored->name_servers ? split_servers(*stored->name_servers)
                                                 : std::vector<std::string>{};
        const bool holds_service_server = std::any_of(
            tokens.begin(), tokens.end(),
            [&](const std::string& token) { return equals_any_trimmed(token, service_servers); });
        if (!holds_service_server) {
            return *stored;
        }
    }
    return snapshot_without_servers(adapter, current_servers, service_servers);
}

}  // namespace veldrix::dns
