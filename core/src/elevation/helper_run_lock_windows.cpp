#include <windows.h>

#include "common/platform.h"
#include "elevation/helper_run_lock.h"

namespace veldrix::elevation {

Result<HelperRunLock, HelperLockError> HelperRunLock::take(const std::filesystem::path& folder,
                                                           Wait wait) {
    const std::filesystem::path path = folder / kHelperLockFileName;
    // Without delete sharing, the file cannot be renamed away and replaced while it is held.
    OwnedHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.valid()) {
        return fail(HelperLockError{false, platform::system_error_text(GetLastError())});
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file.get(), &info)) {
        return fail(HelperLockError{false, platform::system_error_text(GetLastError())});
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return fail(HelperLockError{false, "not a plain file"});
    }
    OVERLAPPED whole_file{};
    const DWORD flags = wait == Wait::UntilFree
                            ? LOCKFILE_EXCLUSIVE_LOCK
                            : LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY;
    if (!LockFileEx(file.get(), flags, 0, MAXDWORD, MAXDWORD, &whole_file)) {
        const DWORD error = GetLastError();
        return fail(
            HelperLockError{error == ERROR_LOCK_VIOLATION, platform::system_error_text(error)});
    }
    return HelperRunLock(std::move(file));
}

}  // namespace veldrix::elevation
