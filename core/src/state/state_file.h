#pragma once
// state.json in the data folder. Callers that read, change and write it serialise themselves; a
// reader without that lock sees the old or the new file, never a half-written one.

#include <filesystem>

#include "common/result.h"
#include "state/app_state.h"
#include "state/state_error.h"

namespace veldrix::state {

// Never fails: an absent, unreadable or invalid file reads as the default state.
AppState load_state(const std::filesystem::path& data_folder);

// Writes a private temporary copy, flushes it to the disk and renames it over state.json, so that
// state.json holds its old or its new content even after a crash, and concurrent saves never share
// a temporary file.
Status<StateError> save_state(const std::filesystem::path& data_folder, const AppState& state);

inline constexpr char kStateFile[] = "state.json";

}  // namespace veldrix::state
