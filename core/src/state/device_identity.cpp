#include "state/device_identity.h"

#include "common/platform.h"
#include "common/text.h"
#include "common/uuid.h"
#include "state/data_files.h"

namespace veldrix::state {
namespace {

namespace fs = std::filesystem;

Status<FileError> write_identity(const fs::path& data_folder, const std::string& identity) {
    if (auto created = create_data_folder(data_folder); !created) {
        return created;
    }
    const fs::path file = data_folder / kDeviceIdFile;
    auto written = write_file_atomically(file, identity);
    if (written) {
        return written;
    }
    // The rename replaces a link or a pipe at the name, but not a folder: that is moved aside, as
    // it holds nothing the user set and would fail every sign-in for good.
    const EntryKind kind = entry_kind(file);
    if (kind == EntryKind::Missing || kind == EntryKind::RegularFile) {
        return written;
    }
    if (auto moved = move_aside(file); !moved) {
        return fail(std::move(moved).error());
    }
    return write_file_atomically(file, identity);
}

}  // namespace

Result<std::string, StoreError> load_or_create_device_id(const fs::path& data_folder) {
    if (auto stored = read_file(data_folder / kDeviceIdFile);
        stored && text::is_valid_utf8(*stored)) {
        std::string_view identity = text::trim(*stored);
        if (!identity.empty()) {
            return std::string(identity);
        }
    }
    std::string identity = uuid_v4();
    if (auto written = write_identity(data_folder, identity); !written) {
        // Named, so that the user knows which file of the folder stands in the way.
        return fail(
            StoreError::Io{std::string(kDeviceIdFile) + ": " + written.error().description});
    }
    return identity;
}

std::string read_device_name() {
    // env_var gives nothing for a value that is not valid Unicode.
    return platform::env_var("COMPUTERNAME").value_or("windows");
}

}  // namespace veldrix::state
