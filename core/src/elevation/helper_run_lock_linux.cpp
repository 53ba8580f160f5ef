#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <cstring>

#include "elevation/helper_run_lock.h"

namespace veldrix::elevation {

Result<HelperRunLock, HelperLockError> HelperRunLock::take(const std::filesystem::path& folder,
                                                           Wait wait) {
    const std::filesystem::path path = folder / kHelperLockFileName;
    OwnedDescriptor file(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.get() < 0) {
        return fail(HelperLockError{false, std::strerror(errno)});
    }
    const int operation = wait == Wait::UntilFree ? LOCK_EX : LOCK_EX | LOCK_NB;
    while (::flock(file.get(), operation) != 0) {
        if (errno == EWOULDBLOCK) {
            return fail(HelperLockError{true, std::strerror(errno)});
        }
        if (errno != EINTR) {
            return fail(HelperLockError{false, std::strerror(errno)});
        }
    }
    return HelperRunLock(std::move(file));
}

}  // namespace veldrix::elevation
