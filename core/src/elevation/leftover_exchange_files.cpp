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

// The folder's entries whose names start with the prefix and end in ".json".
std::vector<fs::path> files_named(const fs::path& folder, std::string_view prefix) {
    std::vector<fs::path> found;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (is_exchange_name(platform::path_to_utf8(it->path().filename()), prefix)) {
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

std::optional<RequestResult> read_result_of_request(const fs::path& folder,
                                                    std::string_view request_name) {
    const fs::path name = platform::path_from_utf8(request_name);
    if (!is_request_file_name(request_name) || name != name.filename()) {
        return std::nullopt;
    }
    const auto bytes = read_exchange_file(folder / name);
    if (!bytes) {
        return std::nullopt;
    }
    const auto request = parse_elevation_request(*bytes);
    if (!request || request->op != ElevationOp::Apply) {
        return std::nullopt;
    }
    const fs::path result_name = request->result_path.filename();
    auto result_text = platform::path_to_utf8(result_name);
    if (!is_exchange_name(result_text, kResultPrefix)) {
        return std::nullopt;
    }
    return RequestResult{std::move(result_text), applied_snapshot(folder / result_name)};
}

std::vector<std::string> leftover_result_names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& path : files_named(folder, kResultPrefix)) {
        names.push_back(platform::path_to_utf8(path.filename()));
    }
    return names;
}

void remove_leftover_exchange_files(const fs::path& folder) {
    for (const auto prefix : {kRequestPrefix, kResultPrefix}) {
        for (const auto& path : files_named(folder, prefix)) {
            state::remove_file(path);
        }
    }
}

}  // namespace veldrix::elevation
