#include <windows.h>

#include "common/plain_folder.h"
#include "common/platform.h"

namespace veldrix {

Result<OpenFolder, std::string> open_plain_folder(const std::filesystem::path& folder) {
    // A handle with no data access neither checks nor records its sharing: listing access makes
    // the missing delete sharing hold, so that no rename takes the folder away meanwhile.
    OwnedHandle opened(
        CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!opened.valid()) {
        return fail(platform::system_error_text(GetLastError()));
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(opened.get(), &info)) {
        return fail(platform::system_error_text(GetLastError()));
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return fail(std::string("not a plain folder"));
    }
    return opened;
}

}  // namespace veldrix
