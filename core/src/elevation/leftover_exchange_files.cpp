#include "elevation/leftover_exchange_files.h"

#include <optional>
#include <set>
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

// The snapshot that a result file reports for a successful apply.
std::optional<dns::AdapterDns> applied_snapshot(const fs::path& result_path) {
    const auto bytes = read_exchange_file(result_path);
    if (!bytes) {
        return std::nullopt;
    }
    auto result = parse_elevation_result(*bytes);
    if (!result || !result->ok) {
        return std::nullopt;
    }
    return std::move(result->snapshot);
}

}  // namespace

bool is_request_file_name(std::string_view name) {
    return is_exchange_name(name, kRequestPrefix);
}

std::vector<LeftoverApply> read_leftover_applies(const fs::path& folder) {
    std::vector<LeftoverApply> applies;
    std::set<fs::path> requested;  // the result names that some request gives
    for (const auto& request_path : files_named(folder, kRequestPrefix)) {
        const auto request_bytes = read_exchange_file(request_path);
        if (!request_bytes) {
            continue;
        }
        const auto request = parse_elevation_request(*request_bytes);
        if (!request) {
            continue;
        }
        // Only a result in this folder counts, whatever the request names.
        const fs::path result_path = folder / request->result_path.filename();
        requested.insert(result_path.filename());
        if (request->op != ElevationOp::Apply || !named(result_path, kResultPrefix)) {
            continue;
        }
        if (auto snapshot = applied_snapshot(result_path)) {
            applies.push_back({std::move(*snapshot), request->servers});
        }
    }
    // A result whose request is gone (its removal came first) still tells of an apply.
    for (const auto& result_path : files_named(folder, kResultPrefix)) {
        if (requested.count(result_path.filename()) != 0) {
            continue;
        }
        if (auto snapshot = applied_snapshot(result_path)) {
            applies.push_back({std::move(*snapshot), {}});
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
