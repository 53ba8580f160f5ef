#pragma once
// Room kept in the data folder for the way back. Putting the user's previous DNS back writes a
// request, the helper's result and state.json; on a full disk those writes would fail and leave
// the service's resolvers on the adapter. A connect therefore keeps a file there (64 KiB of zero
// bytes, restore-space.reserve), and a restore removes it first, so that its own files find the
// room.

#include <filesystem>
#include <string>

#include "common/result.h"
#include "state/state_error.h"

namespace veldrix::commands {

inline constexpr char kRestoreSpaceFile[] = "restore-space.reserve";

// What connect tells the user when the room cannot be kept because the disk is full.
inline constexpr char kNoSpaceForDnsSettingText[] =
    "فضای دیسک برای ذخیره"
    "\xE2\x80\x8C"
    "سازی تنظیم DNS کافی نیست. کمی فضا آزاد کنید و دوباره تلاش کنید.";

// What connect tells the user when a file of the data folder could not be written: the text above
// when the disk had no room, else the file error.
std::string dns_setting_write_failure_text(const state::StateError& error);

// Makes the file when it is missing, shorter than the room it keeps or no plain file (a link is
// replaced, never followed); creates the data folder when needed. The error is the text for the
// user.
Status<std::string> ensure_restore_space(const std::filesystem::path& data_dir);

// Gives the room back to the disk. Best effort; nothing to release is no error.
void release_restore_space(const std::filesystem::path& data_dir);

}  // namespace veldrix::commands
