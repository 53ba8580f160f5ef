#pragma once
// Request and result files ("op-*.json", "result-*.json") that runs killed while their helper ran,
// or whose removal failed, left in the data folder: what the result of one request tells, and
// their removal. Called at start-up, before any helper of this run can write such files.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dns/adapter_dns.h"

namespace veldrix::elevation {

// Whether the name is a request file's ("op-*.json").
bool is_request_file_name(std::string_view name);

// What an apply's request file and its result tell.
struct RequestResult {
    std::string result_name;  // the result file of the request, in the folder
    // The adapter's setting before the change, when the result reports a successful apply.
    std::optional<dns::AdapterDns> applied;

    friend bool operator==(const RequestResult&, const RequestResult&) = default;
};

// The result of the request file of that name in the folder (a bare name, no path): only a result
// in this folder counts, whatever the request names. Nothing when the request cannot be read or
// is no apply.
std::optional<RequestResult> read_result_of_request(const std::filesystem::path& folder,
                                                    std::string_view request_name);

// The names of the folder's leftover result files.
std::vector<std::string> leftover_result_names(const std::filesystem::path& folder);

// Removes every leftover request and result file of the folder (links themselves, never what
// they point to).
void remove_leftover_exchange_files(const std::filesystem::path& folder);

}  // namespace veldrix::elevation
