#include "elevation/leftover_exchange_files.h"

#include <system_error>

#include "common/platform.h"
#include "elevation/elevation_records.h"
#include "elevation/exchange_files.h"
#include "state/data_files.h"

namespace veldrix::elevation {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kRequestPrefix = "op-";
constexpr std::string_view kResultPrefix = "result-";
constexpr std::string_view kExtension = ".json";

bool is_exchange_name(std::string_view name, std::string_view prefix) {
    return name.size() > prefix.size() + kExtension.size() && name.starts_with(prefix) &&
           name.ends_with(kExtension);
}

bool named(const fs::path& path, std::string_view prefix) {
    return is_exchange_name(platform::path_to_utf8(path.filename()), prefix);
}

// The folder's entries whose names start with the prefix and end in ".json".
std::vector<fs::path> files_named(const fs::path& folder, std::string_view prefix) {
    std::vector<fs::path> found;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (named(it->path(), prefix)) {
            found.push_back(it->path());
        }
    }
    return found;
}

}  // namespace

bool is_request_file_name(std::string_view name) {
    return is_exchange_name(name, kRequestPrefix);
}

std::vector<LeftoverApply> read_leftover_applies(const fs::path& folder) {
    std::vector<LeftoverApply> applies;
    for (const auto& request_path : files_named(folder, kRequestPrefix)) {
        const auto request_bytes = read_exchange_file(request_path);
        if (!request_bytes) {
            continue;
        }
        const auto request = parse_elevation_request(*request_bytes);
        if (!request || request->op != ElevationOp::Apply) {
            continue;
        }
        // Only a result in this folder counts, whatever the request names.
        const fs::path result_path = folder / request->result_path.filename();
        if (!named(result_path, kResultPrefix)) {
            continue;
        }
        const auto result_bytes = read_exchange_file(result_path);
        if (!result_bytes) {
            continue;
        }
        const auto result = parse_elevation_result(*result_bytes);
        if (result && result->ok && result->snapshot) {
            applies.push_back({*result->snapshot, request->servers});
        }
    }
    return applies;
}

void remove_leftover_exchange_files(const fs::path& folder) {
    for (const auto prefix : {kRequestPrefix, kResultPrefix}) {
        for (const auto& path : files_named(folder, prefix)) {
            state::remove_file(path);
        }
    }
}

}  // namespace veldrix::elevation
