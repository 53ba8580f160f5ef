#pragma once
// DnsBackend over a simulated network: a small JSON file of adapters that the program, its helper
// process, the tests and the demo share. Linux only, where there is no IP Helper to call.
//
// The file, UTF-8 JSON:
//   {
//     "best_route": "{6B29FC40-CA47-1067-B31D-00DD010662DA}",
//     "adapters": [
//       {
//         "guid": "{6B29FC40-CA47-1067-B31D-00DD010662DA}",
//         "friendly_name": "Ethernet",
//         "name_servers": "192.168.1.1,192.168.1.2"
//       }
//     ]
//   }
// - "adapters": every adapter as an AdapterDns record; "name_servers" null means automatic DNS.
// - "best_route": the guid of the adapter that carries the route to the internet (the one that
//   active_adapter reports); null or missing when no adapter does.
// - Adapters are matched as GUIDs, as on Windows: braces, blanks around and letter case do not
// count.
// - A missing file is a network without adapters: no active connection.
//
// Writes replace the whole file through a temporary file of their own in the same folder and a
// rename, so a reader in another process sees the old or the new network, never a part of one.
// Read-modify-write is not locked: the program changes the network only in its helper process,
// one at a time under its DNS lock.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/json.h"
#include "dns/dns_backend.h"

namespace veldrix::dns {

struct SimulatedNetwork {
    std::optional<std::string> best_route;
    std::vector<AdapterDns> adapters;

    friend bool operator==(const SimulatedNetwork&, const SimulatedNetwork&) = default;
};

Result<SimulatedNetwork, json::ReadError> read_record(const json::Value& value, SimulatedNetwork*);

// Failures are Internal errors that name the file.
Result<SimulatedNetwork, DnsError> load_simulated_network(const std::filesystem::path& file);
// Creates missing parent folders (mode 0700) and replaces the file as described above.
Status<DnsError> save_simulated_network(const std::filesystem::path& file,
                                        const SimulatedNetwork& network);

class SimulatedDnsBackend : public DnsBackend {
public:
    explicit SimulatedDnsBackend(std::filesystem::path file) : file_(std::move(file)) {}

    const std::filesystem::path& file() const { return file_; }

    // NoActiveConnection when no adapter carries the best route.
    Result<AdapterDns, DnsError> active_adapter() override;
    // As on Windows: an unknown adapter is Win32 ERROR_NOT_FOUND (1168), a GUID that does not
    // parse is Internal, and a list of only white space reads as absent.
    Result<std::optional<std::string>, DnsError> get_dns(std::string_view guid) override;
    Status<DnsError> set_dns(std::string_view guid,
                             const std::optional<std::string>& servers) override;

private:
    std::filesystem::path file_;
};

}  // namespace veldrix::dns
