#include "active_adapter_dns.h"

#include "dns/dns_control.h"

namespace veldrix::commands {

std::optional<ActiveAdapterDns> read_active_adapter_dns(const AppContext& context) {
    const auto backend = context.system->dns_backend();
    auto adapter = backend->active_adapter();
    if (!adapter) {
        return std::nullopt;
    }
    const auto configured = backend->get_dns(adapter->guid);
    if (!configured) {
        return std::nullopt;
    }
    return ActiveAdapterDns{std::move(*adapter),
                            dns::split_servers(configured->value_or(std::string()))};
}

}  // namespace veldrix::commands
