#pragma once
// The adapter primitives that the DNS logic reaches the system through. Implementations:
// WindowsDnsBackend (IP Helper) and, on Linux, SimulatedDnsBackend (a JSON file of adapters).

#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "dns/adapter_dns.h"
#include "dns/dns_error.h"

namespace veldrix::dns {

class DnsBackend {
public:
    virtual ~DnsBackend() = default;

    // The adapter of the best route, with name_servers absent.
    virtual Result<AdapterDns, DnsError> active_adapter() = 0;
    // The adapter's configured server list; absent when none is configured (automatic).
    virtual Result<std::optional<std::string>, DnsError> get_dns(std::string_view guid) = 0;
    // Sets the adapter's server list; absent sets automatic DNS. Needs administrator rights on
    // Windows, so only the elevated helper calls it.
    virtual Status<DnsError> set_dns(std::string_view guid,
                                     const std::optional<std::string>& servers) = 0;
};

}  // namespace veldrix::dns
