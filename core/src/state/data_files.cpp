#include "state/data_files.h"

#include "common/data_folder.h"
#include "common/uuid.h"

namespace veldrix::state {

Status<FileError> create_data_folder(const std::filesystem::path& folder) {
    if (auto created = create_private_folder(folder); !created) {
        return fail(FileError{std::move(created).error()});
    }
    return {};
}

Status<FileError> write_file_atomically(const std::filesystem::path& path, std::string_view bytes) {
    // A name of its own for every write, so that concurrent writers never share a new file.
    std::filesystem::path name = path.stem();
    name += "." + uuid_v4();
    name += path.extension();
    name += ".tmp";
    const std::filesystem::path temporary = path.parent_path() / name;
    if (auto written = write_new_file_flushed(temporary, bytes); !written) {
        return written;
    }
    if (auto replaced = replace_file(temporary, path); !replaced) {
        remove_file(temporary);
        return replaced;
    }
    return {};
}

}  // namespace veldrix::state
