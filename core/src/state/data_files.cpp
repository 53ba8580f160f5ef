#include "state/data_files.h"

#include "common/data_folder.h"

namespace veldrix::state {

Status<FileError> create_data_folder(const std::filesystem::path& folder) {
    if (auto created = create_private_folder(folder); !created) {
        return fail(FileError{std::move(created).error()});
    }
    return {};
}

}  // namespace veldrix::state
