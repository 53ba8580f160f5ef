/*
 * Windows side of the platform DNS: the IP Helper backend, and cache flushing through the loaded
 * system function table.
 */
#include "dns/platform_dns.h"

#include "dns/windows_dns_backend.h"

namespace veldrix::dns {

std::unique_ptr<DnsBackend> make_platform_dns_backend() {
    return std::make_unique<WindowsDnsBackend>();
}

bool flush_dns_cache() {
    return flush_dns_cache(system_dns_api());
}

}  // namespace veldrix::dns
