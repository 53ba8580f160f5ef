#pragma once
// Request and result files ("op-*.json", "result-*.json") that runs killed while their helper ran
// left in the data folder: what they tell, and their removal. Called at start-up, before any
// helper of this run can write such files.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "dns/adapter_dns.h"

namespace veldrix::elevation {

// A successful apply whose result nobody read: the adapter's setting before the change, and the
// servers the request set (none when its request was gone: the caller counts any server of the
// service then).
struct LeftoverApply {
    dns::AdapterDns snapshot;
    std::vector<std::string> servers;

    friend bool operator==(const LeftoverApply&, const LeftoverApply&) = default;
};

// Whether the name is a request file's ("op-*.json").
bool is_request_file_name(std::string_view name);

// Every leftover request for an apply whose result, beside it in the folder, reports success with
// a snapshot, then every such result that no readable request names. Files that cannot be read
// are passed over.
std::vector<LeftoverApply> read_leftover_applies(const std::filesystem::path& folder);

// Removes every leftover request and result file of the folder (links themselves, never what
// they point to).
void remove_leftover_exchange_files(const std::filesystem::path& folder);

}  // namespace veldrix::elevation
