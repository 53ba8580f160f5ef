#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/owned_file.h"
#include "updater/installer_file.h"

namespace veldrix::updater {

Result<InstallerFile, std::string> InstallerFile::open_and_read(
    const std::filesystem::path& path, const std::function<void(std::string_view)>& take) {
    OwnedDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        return fail(std::string(std::strerror(errno)));
    }
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return fail(std::string(std::strerror(errno)));
        }
        if (got == 0) {
            break;
        }
        take(std::string_view(buffer, static_cast<std::size_t>(got)));
    }
    // The private folder keeps others out; nothing needs to stay open.
    return InstallerFile(path, nullptr);
}

}  // namespace veldrix::updater
