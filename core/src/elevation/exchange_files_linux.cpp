#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/owned_file.h"
#include "common/plain_folder.h"
#include "elevation/exchange_files.h"

namespace veldrix::elevation {
namespace {

namespace fs = std::filesystem;

std::string failure(int error) {
    return std::strerror(error);
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

Status<std::string> NewExchangeFile::write(std::string_view bytes) && {
    // On the disk before the helper ends, like state.json: a change reported only in a cache
    // that a power cut loses would leave the application nothing to undo it with.
    if (!write_all(file_.get(), bytes) || ::fsync(file_.get()) != 0 || !file_.close()) {
        const int error = errno;
        ::unlinkat(folder_.get(), path_.filename().c_str(), 0);
        return fail(failure(error));
    }
    // The file's name is an entry of the folder.
    ::fsync(folder_.get());
    return {};
}

Result<NewExchangeFile, std::string> create_exchange_file(const fs::path& path) {
    auto directory = open_plain_folder(path.parent_path());
    if (!directory) {
        return fail(std::move(directory).error());
    }
    // Relative to the folder opened above: a folder swapped for a link afterwards does not count.
    OwnedDescriptor file(::openat(directory->get(), path.filename().c_str(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.get() < 0) {
        return fail(failure(errno));
    }
    return NewExchangeFile(path, std::move(*directory), std::move(file));
}

}  // namespace veldrix::elevation
