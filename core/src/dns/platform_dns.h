#pragma once
// The adapter DNS of the platform the program runs on.

#include <memory>

#include "dns/dns_backend.h"

namespace veldrix::dns {

// Windows: WindowsDnsBackend. Linux: SimulatedDnsBackend over the file that the environment
// variable VELDRIX_SIMULATED_NETWORK names, by default "simulated-network.json" in the user's data
// folder ($XDG_DATA_HOME, else ~/.local/share) under "Veldrix". The program and its helper process
// get the same file, since the helper inherits the environment.
std::unique_ptr<DnsBackend> make_platform_dns_backend();

// Empties the system's resolver cache; true when it was flushed. Linux keeps no cache to flush
// here: always true.
bool flush_dns_cache();

}  // namespace veldrix::dns
