#include "state/state_file.h"

#include <system_error>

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
        return fail(StateError::of(written.error()));
    }
    return {};
}

// The rename that publishes a save ends the bytes of the plain file at state.json, and only
// those: a link is replaced while what it points to stays, and nothing replaces a folder. Bytes
// that are no state are kept first; bytes that cannot be read are never saved over.
Status<StateError> keep_what_a_save_replaces(const fs::path& data_folder) {
    const fs::path file = data_folder / kStateFile;
    std::error_code unknown;
    if (fs::symlink_status(file, unknown).type() != fs::file_type::regular) {
        return {};
    }
    auto text = read_file(file);
    if (!text) {
        if (text.error().missing) {
            return {};
        }
        return fail(StateError::of(text.error()));
    }
    if (read_state(*text)) {
        return {};
    }
    return keep_damaged(data_folder, *text);
}

}  // namespace

Result<AppState, StateError> load_state(const fs::path& data_folder) {
    auto text = read_file(data_folder / kStateFile);
    if (!text) {
        if (text.error().missing) {
            return AppState{};
        }
        return fail(StateError::of(text.error()));
    }
    if (auto state = read_state(*text)) {
        return std::move(*state);
    }
    // Kept now where there is room; where there is none, save_state keeps them before it
    // replaces them, or fails. The way back must not wait for room meanwhile.
    (void)keep_damaged(data_folder, *text);
    return AppState{};
}

Status<StateError> save_state(const fs::path& data_folder, const AppState& state) {
    if (auto created = create_data_folder(data_folder); !created) {
        return fail(StateError::of(created.error()));
    }
    if (auto kept = keep_what_a_save_replaces(data_folder); !kept) {
        return kept;
    }
    const std::string bytes = json::write_pretty(to_json_value(state));
    if (auto written = write_file_atomically(data_folder / kStateFile, bytes); !written) {
        return fail(StateError::of(written.error()));
    }
    return {};
}

}  // namespace veldrix::state
