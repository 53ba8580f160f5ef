#include <windows.h>

#include "common/platform.h"
#include "updater/installer_file.h"

namespace veldrix::updater {

Result<InstallerFile, std::string> InstallerFile::open_and_read(
    const std::filesystem::path& path, const std::function<void(std::string_view)>& take) {
    // Read sharing only: starting the installer reads it, but nobody may write, rename or delete
    // it while this handle is open.
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return fail(platform::system_error_text(GetLastError()));
    }
    std::shared_ptr<void> lock(handle, &CloseHandle);
    char buffer[64 * 1024];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(handle, buffer, sizeof buffer, &got, nullptr)) {
            return fail(platform::system_error_text(GetLastError()));
        }
        if (got == 0) {
            break;
        }
        take(std::string_view(buffer, got));
    }
    return InstallerFile(path, std::move(lock));
}

}  // namespace veldrix::updater
