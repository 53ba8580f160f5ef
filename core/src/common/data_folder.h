#pragma once
// The program's data folder: state.json, device_id, session.json and the elevation request and
// result files live here, so it must never be a folder that other users can reach.

#include <filesystem>
#include <string>

#include "common/result.h"

namespace veldrix {

// "Veldrix" under the folder that APPDATA names when it is set and valid Unicode. Otherwise:
// Windows, the temporary folder (per user there); Linux, the user's XDG data folder
// ($XDG_DATA_HOME when absolute, else ~/.local/share) rather than the shared /tmp.
std::filesystem::path app_data_dir();

// Creates the folder with its missing parents and makes sure that no other user can use it, and
// that nothing made in it lands elsewhere: the folder itself must be no link (open_plain_folder).
// Linux: folders it creates get mode 0700; the folder must belong to the user, and one of the
// user's that grants others access is made private (0700). Windows: the per-user profile folders
// keep other users out already. Failures carry the system's text, without the path (it names the
// user's profile and may reach the page).
Status<std::string> create_private_folder(const std::filesystem::path& folder);

}  // namespace veldrix
