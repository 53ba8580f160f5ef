#include "state/state_file.h"

#include "state/data_files.h"

namespace veldrix::state {
namespace {

namespace fs = std::filesystem;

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
    if (auto written = write_file_atomically(data_folder / kStateFile, bytes); !written) {
        return fail(StateError{written.error().description});
    }
    return {};
}

}  // namespace veldrix::state
