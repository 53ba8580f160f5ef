#include "restore_space.h"

#include <cstddef>
#include <system_error>

#include "state/data_files.h"
#include "state/state_error.h"

namespace veldrix::commands {

namespace {

namespace fs = std::filesystem;

// Far above what a restore writes: its request, the helper's result and a new state.json, each a
// few hundred bytes that take one allocation unit of the disk, and a line or two of the log.
constexpr std::size_t kReservedBytes = 64 * 1024;

// A link there is no reserve, whatever it points to.
bool holds_the_room(const fs::path& reserve) {
    std::error_code error;
    if (!fs::is_regular_file(fs::symlink_status(reserve, error))) {
        return false;
    }
    const auto size = fs::file_size(reserve, error);
    return !error && size >= kReservedBytes;
}

std::string text_of(const state::FileError& error) {
    return dns_setting_write_failure_text(state::StateError::of(error));
}

}  // namespace

std::string dns_setting_write_failure_text(const state::StateError& error) {
    return error.no_space ? std::string(kNoSpaceForDnsSettingText) : error.display_text();
}

Status<std::string> ensure_restore_space(const fs::path& data_dir) {
    const fs::path reserve = data_dir / kRestoreSpaceFile;
    if (holds_the_room(reserve)) {
        return {};
    }
    if (auto created = state::create_data_folder(data_dir); !created) {
        return fail(text_of(created.error()));
    }
    if (auto written = state::write_file_atomically(reserve, std::string(kReservedBytes, '\0'));
        !written) {
        return fail(text_of(written.error()));
    }
    return {};
}

void release_restore_space(const fs::path& data_dir) {
    state::remove_file(data_dir / kRestoreSpaceFile);
}

}  // namespace veldrix::commands
