#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdint>

#include "log_file_open.h"

namespace veldrix::log {
namespace {

// The link itself is opened, never what it points to.
HANDLE open_without_following(const std::filesystem::path& path, DWORD disposition) {
    return CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       disposition, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

bool is_link(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION information{};
    return GetFileInformationByHandle(file, &information) &&
           (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

}  // namespace

std::FILE* open_log_for_append(const std::filesystem::path& path) {
    HANDLE file = open_without_following(path, OPEN_ALWAYS);
    if (file != INVALID_HANDLE_VALUE && is_link(file)) {
        CloseHandle(file);
        DeleteFileW(path.c_str());
        file = open_without_following(path, CREATE_NEW);
    }
    if (file == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(file), _O_APPEND | _O_BINARY);
    if (fd < 0) {
        CloseHandle(file);
        return nullptr;
    }
    std::FILE* stream = _fdopen(fd, "ab");
    if (stream == nullptr) {
        _close(fd);
    }
    return stream;
}

}  // namespace veldrix::log
