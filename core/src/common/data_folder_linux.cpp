#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/data_folder.h"
#include "common/plain_folder.h"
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
    auto opened = open_plain_folder(folder);
    if (!opened) {
        return fail(std::move(opened).error());
    }
    struct stat info {};
    if (::fstat(opened->get(), &info) != 0) {
        return fail(std::string(std::strerror(errno)));
    }
    if (info.st_uid != ::geteuid()) {
        return fail(std::string("the folder belongs to another user"));
    }
    if ((info.st_mode & 077) != 0 && ::fchmod(opened->get(), 0700) != 0) {
        return fail(std::string(std::strerror(errno)));
    }
    return {};
}

}  // namespace veldrix
