#include "state/state_file.h"

#include "common/uuid.h"
#include "state/data_files.h"

namespace veldrix::state {
namespace {

namespace fs = std::filesystem;

constexpr char kStateFile[] = "state.json";

// Each save has its own temporary name; it keeps the "json.tmp" ending of the temporary copy.
fs::path temporary_copy(const fs::path& data_folder) {
    return data_folder / ("state." + uuid_v4() + ".json.tmp");
}

}  // namespace

AppState load_state(const fs::path& data_folder) {
    auto text = read_file(data_folder / kStateFile);
    if (!text) {
        return {};
    }
    auto value = json::parse_strict(*text);
    if (!value) {
        return {};
    }
    auto state = read_record(*value, static_cast<AppState*>(nullptr));
    if (!state) {
        return {};
    }
    return std::move(state).value();
}

Status<StateError> save_state(const fs::path& data_folder, const AppState& state) {
    if (auto created = create_data_folder(data_folder); !created) {
        return fail(StateError{created.error().description});
    }
    const std::string bytes = json::write_pretty(to_json_value(state));
    const fs::path temporary = temporary_copy(data_folder);
    if (auto written = write_new_file_flushed(temporary, bytes); !written) {
        return fail(StateError{written.error().description});
    }
    if (auto replaced = replace_file(temporary, data_folder / kStateFile); !replaced) {
        // Nobody else knows this name: leaving it would only leave litter behind.
        remove_file(temporary);
        return fail(StateError{replaced.error().description});
    }
    return {};
}

}  // namespace veldrix::state
