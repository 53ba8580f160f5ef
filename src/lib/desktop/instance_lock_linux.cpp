#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/platform.h"
#include "instance_lock.h"

namespace veldrix::desktop {

Result<InstanceLock, std::string> InstanceLock::acquire(const std::filesystem::path& file) {
    const int descriptor = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        return fail("cannot open " + platform::path_to_utf8(file) + ": " + std::strerror(errno));
    }
    InstanceLock lock(descriptor);
    int locked = 0;
    do {
        locked = ::flock(descriptor, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        return fail("cannot lock " + platform::path_to_utf8(file) + ": " + std::strerror(errno));
    }
    return lock;
}

void InstanceLock::release() noexcept {
    if (file_ >= 0) {
        ::close(static_cast<int>(file_));
        file_ = -1;
    }
}

}  // namespace veldrix::desktop
