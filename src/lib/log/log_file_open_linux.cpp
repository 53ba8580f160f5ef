#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "log_file_open.h"

namespace veldrix::log {

std::FILE* open_log_for_append(const std::filesystem::path& path) {
    constexpr int kFlags = O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::open(path.c_str(), kFlags, 0666);
    if (fd < 0 && errno == ELOOP) {
        ::unlink(path.c_str());
        fd = ::open(path.c_str(), kFlags | O_EXCL, 0666);
    }
    if (fd < 0) {
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "a");
    if (file == nullptr) {
        ::close(fd);
    }
    return file;
}

}  // namespace veldrix::log
