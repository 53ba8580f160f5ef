#include "dns/platform_dns.h"

#include <pwd.h>
#include <unistd.h>

#include "common/platform.h"
#include "dns/simulated_dns_backend.h"

namespace veldrix::dns {

namespace {

// The user's data folder by the XDG rules: $XDG_DATA_HOME when it is an absolute path, else
// ~/.local/share.
std::filesystem::path user_data_folder() {
    if (auto xdg = platform::env_var("XDG_DATA_HOME"); xdg && !xdg->empty()) {
        std::filesystem::path folder = platform::path_from_utf8(*xdg);
        if (folder.is_absolute()) {
            return folder;
        }
    }
    std::filesystem::path home;
    if (auto variable = platform::env_var("HOME"); variable && !variable->empty()) {
        home = platform::path_from_utf8(*variable);
    } else if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) {
        home = entry->pw_dir;
    }
    return home / ".local" / "share";
}

std::filesystem::path simulated_network_file() {
    if (auto chosen = platform::env_var("VELDRIX_SIMULATED_NETWORK"); chosen && !chosen->empty()) {
        return platform::path_from_utf8(*chosen);
    }
    return user_data_folder() / "Veldrix" / "simulated-network.json";
}

}  // namespace

std::unique_ptr<DnsBackend> make_platform_dns_backend() {
    return std::make_unique<SimulatedDnsBackend>(simulated_network_file());
}

bool flush_dns_cache() {
    return true;
}

}  // namespace veldrix::dns
