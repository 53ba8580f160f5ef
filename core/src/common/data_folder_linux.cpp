#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/data_folder.h"
#include "common/platform.h"
#include "common/xdg_folders.h"

namespace veldrix {
namespace {

namespace fs = std::filesystem;

}  // namespace

fs::path app_data_dir() {
    if (auto appdata = platform::env_var("APPDATA")) {
        return platform::path_from_utf8(*appdata) / "Veldrix";
    }
    // Without any home folder the name stays relative, as the temporary folder would be shared.
    return xdg::data_home().value_or(fs::path()) / "Veldrix";
}

Status<std::string> create_private_folder(const fs::path& folder) {
    fs::path partial;
    for (const fs::path& component : folder) {
        partial /= component;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            return fail(std::string(std::strerror(errno)));
        }
    }
    // Checked and tightened through one descriptor, so the folder cannot be swapped in between. A
    // link in its place is refused, as the elevated helper refuses to write through one.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return fail(std::string(std::strerror(errno)));
    }
    struct stat info {};
    std::string problem;
    if (::fstat(fd, &info) != 0) {
        problem = std::strerror(errno);
    } else if (info.st_uid != ::geteuid()) {
        problem = "the folder belongs to another user";
    } else if ((info.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0) {
        problem = std::strerror(errno);
    }
    ::close(fd);
    if (!problem.empty()) {
        return fail(std::move(problem));
    }
    return {};
}

}  // namespace veldrix
