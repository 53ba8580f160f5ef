#include <fcntl.h>

#include <cerrno>
#include <cstring>

#include "common/plain_folder.h"

namespace veldrix {

Result<OpenFolder, std::string> open_plain_folder(const std::filesystem::path& folder) {
    OwnedDescriptor opened(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (opened.get() < 0) {
        return fail(std::string(std::strerror(errno)));
    }
    return opened;
}

}  // namespace veldrix
