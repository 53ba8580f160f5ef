#include <windows.h>

#include "common/platform.h"
#include "instance_lock.h"

namespace veldrix::desktop {

namespace {

std::string failure(const char* what, const std::filesystem::path& file) {
    return std::string(what) + " " + platform::path_to_utf8(file) + ": " +
           platform::system_error_text(GetLastError());
}

}  // namespace

Result<InstanceLock, std::string> InstanceLock::acquire(const std::filesystem::path& file) {
    // Opening the reparse point itself shows a planted link instead of following it.
    const HANDLE handle = CreateFileW(
        file.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return fail(failure("cannot open", file));
    }
    InstanceLock lock(reinterpret_cast<std::intptr_t>(handle));
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(handle, &information)) {
        return fail(failure("cannot inspect", file));
    }
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return fail("cannot lock " + platform::path_to_utf8(file) + ": it is a link");
    }
    OVERLAPPED whole_file{};
    if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole_file)) {
        return fail(failure("cannot lock", file));
    }
    return lock;
}

void InstanceLock::release() noexcept {
    if (file_ != -1) {
        CloseHandle(reinterpret_cast<HANDLE>(file_));
        file_ = -1;
    }
}

}  // namespace veldrix::desktop
