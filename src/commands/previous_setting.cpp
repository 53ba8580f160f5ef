#include "previous_setting.h"

#include "adapter_records.h"
#include "dns/dns_control.h"
#include "dns/dns_error.h"
#include "known_servers.h"

namespace veldrix::commands {

AdapterCarries adapter_carries(const AppContext& context, std::string_view guid,
                               const std::vector<std::string>& known) {
    const auto configured = context.system->dns_backend()->get_dns(guid);
    if (!configured) {
        const auto& error = configured.error();
        const bool gone =
            error.kind == dns::DnsError::Kind::Win32 && error.code == dns::kWin32ErrorNotFound;
        return gone ? AdapterCarries::NoServiceServer : AdapterCarries::Unknown;
    }
    const auto current = dns::split_servers(configured->value_or(std::string()));
    return dns::contains_any_server(current, known) ? AdapterCarries::ServiceServer
                                                    : AdapterCarries::NoServiceServer;
}

std::optional<dns::AdapterDns> recorded_setting(const state::AppState& state,
                                                std::string_view guid) {
    auto record = record_of(state, guid);
    if (!record) {
        return std::nullopt;
    }
    return std::move(record->snapshot);
}

std::optional<dns::AdapterDns> previous_setting(const state::AppState& state, std::string_view guid,
                                                const std::vector<std::string>& current,
                                                const std::vector<std::string>& known) {
    if (!dns::contains_any_server(current, known)) {
        return std::nullopt;
    }
    return recorded_setting(state, guid);
}

dns::AdapterDns restore_plan(const state::AppState& state, const ActiveAdapterDns& active,
                             const std::vector<std::string>& known) {
    return dns::choose_snapshot(previous_setting(state, active.adapter.guid, active.current, known),
                                active.adapter, active.current, known);
}

bool active_adapter_has_previous_setting(const AppContext& context, const state::AppState& state) {
    if (recorded_adapters(state).empty()) {
        return false;  // without reading the adapter
    }
    const auto active = read_active_adapter_dns(context);
    return active &&
           previous_setting(state, active->adapter.guid, active->current, known_dns_servers(state))
               .has_value();
}

dns::AdapterDns setting_before_apply(const dns::AdapterDns& recorded,
                                     const std::optional<dns::AdapterDns>& found_by_helper,
                                     const std::vector<std::string>& known) {
    if (!found_by_helper || found_by_helper->guid != recorded.guid ||
        !found_by_helper->name_servers ||
        dns::contains_any_server(dns::split_servers(*found_by_helper->name_servers), known)) {
        return recorded;
    }
    return *found_by_helper;
}

}  // namespace veldrix::commands
