#include "system_access.h"

#include <thread>

#include "common/platform.h"
#include "desktop/browser_opener.h"
#include "dns/platform_dns.h"

namespace veldrix::commands {

std::shared_ptr<const SystemAccess> system_access() {
    auto access = std::make_shared<SystemAccess>();
    access->dns_backend = dns::make_platform_dns_backend;
    access->helper_launcher = elevation::system_helper_launcher();
    access->executable = platform::current_executable;
    access->flush_dns_cache = dns::flush_dns_cache;
    access->monotonic_now = [] { return std::chrono::steady_clock::now(); };
    access->wall_now = [] { return std::chrono::system_clock::now(); };
    access->sleep_until = [](std::chrono::steady_clock::time_point until) {
        std::this_thread::sleep_until(until);
    };
    access->open_in_browser = desktop::open_in_browser;
    return access;
}

}  // namespace veldrix::commands
