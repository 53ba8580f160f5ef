#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "common/plain_folder.h"
#include "elevation/helper_run_lock.h"

namespace veldrix::elevation {

Result<HelperRunLock::File, std::string> HelperRunLock::open_file(
    const std::filesystem::path& folder) {
    auto directory = open_plain_folder(folder);
    if (!directory) {
        return fail(std::move(directory).error());
    }
    // Without O_NONBLOCK, opening a pipe could wait for a writer.
    OwnedDescriptor file(::openat(directory->get(), kHelperLockFileName,
                                  O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                                  0600));
    if (file.get() < 0) {
        return fail(std::string(std::strerror(errno)));
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) {
        return fail(std::string(std::strerror(errno)));
    }
    if (!S_ISREG(info.st_mode)) {
        return fail(std::string("not a regular file"));
    }
    return file;
}

Status<HelperLockError> HelperRunLock::lock(const File& file, Wait wait) {
    const int operation = wait == Wait::UntilFree ? LOCK_EX : LOCK_EX | LOCK_NB;
    while (::flock(file.get(), operation) != 0) {
        if (errno == EWOULDBLOCK) {
            return fail(HelperLockError{true, std::strerror(errno)});
        }
        if (errno != EINTR) {
            return fail(HelperLockError{false, std::strerror(errno)});
        }
    }
    return {};
}

}  // namespace veldrix::elevation
