/*
 * Linux side of the platform DNS: the backend is a SimulatedDnsBackend over a file chosen from the
 * environment, and flushing has nothing to do.
 */
#include "dns/platform_dns.h"

#include "common/data_folder.h"
#include "common/platform.h"
#include "dns/simulated_dns_backend.h"

namespace veldrix::dns {

namespace {

std::filesystem::path simulated_network_file() {
    // A variable that is set but empty counts as unset, so it falls back to the default file in
    // the data folder.
    if (auto chosen = platform::env_var("VELDRIX_SIMULATED_NETWORK"); chosen && !chosen->empty()) {
        return platform::path_from_utf8(*chosen);
    }
    return app_data_dir() / "simulated-network.json";
}

}  // namespace

std::unique_ptr<DnsBackend> make_platform_dns_backend() {
    return std::make_unique<SimulatedDnsBackend>(simulated_network_file());
}

bool flush_dns_cache() {
    return true;
}

}  // namespace veldrix::dns
