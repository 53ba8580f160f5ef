#pragma once
// session.json in the data folder: the signed-in user, kept across restarts.

#include <filesystem>

namespace veldrix::commands {

inline constexpr char kSessionFileName[] = "session.json";

// Removes session.json; best effort, a missing file is no error.
void remove_session_file(const std::filesystem::path& data_dir);

}  // namespace veldrix::commands
