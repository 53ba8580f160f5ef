#include <windows.h>

#include "common/plain_folder.h"
#include "common/platform.h"
#include "elevation/helper_run_lock.h"

namespace veldrix::elevation {

Result<HelperRunLock::File, std::string> HelperRunLock::open_file(
    const std::filesystem::path& folder) {
    // Held while the file is opened, so the folder cannot be replaced by a junction meanwhile.
    auto directory = open_plain_folder(folder);
    if (!directory) {
        return fail(std::move(directory).error());
    }
    // Without delete sharing, the file cannot be renamed away and replaced while it is held.
    OwnedHandle file(CreateFileW((folder / kHelperLockFileName).c_str(), GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.valid()) {
        return fail(platform::system_error_text(GetLastError()));
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(file.get()) != FILE_TYPE_DISK ||
        !GetFileInformationByHandle(file.get(), &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
        return fail(std::string("not a regular file"));
    }
    return file;
}

Status<HelperLockError> HelperRunLock::lock(const File& file, Wait wait) {
    OVERLAPPED whole_file{};
    const DWORD flags = wait == Wait::UntilFree
                            ? LOCKFILE_EXCLUSIVE_LOCK
                            : LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY;
    if (!LockFileEx(file.get(), flags, 0, MAXDWORD, MAXDWORD, &whole_file)) {
        const DWORD error = GetLastError();
        return fail(
            HelperLockError{error == ERROR_LOCK_VIOLATION, platform::system_error_text(error)});
    }
    return {};
}

}  // namespace veldrix::elevation
