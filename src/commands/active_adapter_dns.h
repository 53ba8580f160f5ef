#pragma once
// The active adapter with the DNS servers configured on it, as the recovery check and disconnect
// look at it before taking the service's servers off.

#include <optional>
#include <string>
#include <vector>

#include "app_context.h"
#include "dns/adapter_dns.h"

namespace veldrix::commands {

struct ActiveAdapterDns {
    dns::AdapterDns adapter;  // name_servers absent
    // The configured list split into servers; empty for an automatic setting.
    std::vector<std::string> current;
};

// Nothing when there is no active adapter or its list cannot be read.
std::optional<ActiveAdapterDns> read_active_adapter_dns(const AppContext& context);

}  // namespace veldrix::commands
