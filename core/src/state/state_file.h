#pragma once
// state.json in the data folder. Callers that read, change and write it serialise themselves; a
// reader without that lock sees the old or the new file, never a half-written one.

#include <filesystem>

#include "common/result.h"
#include "state/app_state.h"
#include "state/state_error.h"

namespace veldrix::state {

// Beside state.json: the last content of it that could not be read as a state.
inline constexpr char kDamagedStateFile[] = "state.json.damaged";

// A missing file is the default state. A file that could not be read is an error, and nothing may
// be saved over it: it may hold the only record of the user's own DNS setting. Content that is not
// a state reads as the default; a copy of its bytes is kept in kDamagedStateFile where the disk has
// room for it (save_state keeps them otherwise).
Result<AppState, StateError> load_state(const std::filesystem::path& data_folder);

// Writes a private temporary copy, flushes it to the disk and renames it over state.json, so that
// state.json holds its old or its new content even after a crash, and concurrent saves never share
// a temporary file. The file it replaces is never lost: content that is no state is kept in
// kDamagedStateFile first, and a file that cannot be read or whose copy cannot be written fails
// the save, with state.json untouched.
Status<StateError> save_state(const std::filesystem::path& data_folder, const AppState& state);

inline constexpr char kStateFile[] = "state.json";

}  // namespace veldrix::state
