#include "state/state_file.h"

#include "state/data_files.h"

namespace veldrix::state {
namespace {

namespace fs = std::filesystem;

std::optional<AppState> read_state(const std::string& text) {
    auto value = json::parse_strict(text);
    if (!value) {
        return std::nullopt;
    }
    auto state = read_record(*value, static_cast<AppState*>(nullptr));
    if (!state) {
        return std::nullopt;
    }
    return std::move(state).value();
}

// The damaged bytes outlive the next save, which would otherwise be the end of them.
Status<StateError> keep_damaged(const fs::path& data_folder, const std::string& bytes) {
    if (bytes.empty()) {
        return {};
    }
    const fs::path copy = data_folder / kDamagedStateFile;
    if (auto kept = read_file(copy); kept && *kept == bytes) {
        return {};
    }
    if (auto written = write_file_atomically(copy, bytes); !written) {
        return fail(StateError{written.error().description});
    }
    return {};
}

}  // namespace

Result<AppState, StateError> load_state(const fs::path& data_folder) {
    auto text = read_file(data_folder / kStateFile);
    if (!text) {
        if (text.error().missing) {
            return AppState{};
        }
        return fail(StateError{std::move(text.error().description)});
    }
    if (auto state = read_state(*text)) {
        return std::move(*state);
    }
    if (auto kept = keep_damaged(data_folder, *text); !kept) {
        return fail(std::move(kept.error()));
    }
    return AppState{};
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
