#pragma once
// What the commands reach of the machine besides the service and the token store. The program
// uses the platform's own (system_access()); tests replace single members with fakes.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "common/result.h"
#include "dns/dns_backend.h"
#include "elevation/helper_launch.h"

namespace veldrix::commands {

struct SystemAccess {
    // The active adapter's DNS as the running program reads it; only the helper changes it.
    std::function<std::unique_ptr<dns::DnsBackend>()> dns_backend;
    // Starts the elevated helper and waits for it.
    elevation::HelperLauncher helper_launcher;
    // The program's own executable, which the helper runs as.
    std::function<Result<std::filesystem::path, std::string>()> executable;
    // Empties the system's resolver cache; true when flushed.
    std::function<bool()> flush_dns_cache;
    std::function<std::chrono::steady_clock::time_point()> monotonic_now;
    std::function<std::chrono::system_clock::time_point()> wall_now;
    // Blocks the calling thread until monotonic_now() reaches the instant.
    std::function<void(std::chrono::steady_clock::time_point)> sleep_until;
    // Opens a web address in the default browser without waiting for it; the system's text when
    // the browser cannot be started.
    std::function<Status<std::string>(const std::string& url)> open_in_browser;
};

// The platform's adapter DNS, the system's elevation, the running executable, the real clocks
// and the default browser.
std::shared_ptr<const SystemAccess> system_access();

}  // namespace veldrix::commands
