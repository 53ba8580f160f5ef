#include <system_error>

#include "common/data_folder.h"
#include "common/plain_folder.h"
#include "common/platform.h"

namespace veldrix {

std::filesystem::path app_data_dir() {
    if (auto appdata = platform::env_var("APPDATA")) {
        return platform::path_from_utf8(*appdata) / L"Veldrix";
    }
    return platform::temp_dir() / L"Veldrix";
}

Status<std::string> create_private_folder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        return fail(error.message());
    }
    // A junction or a link in its place is refused, as the elevated helper refuses to write
    // through one.
    if (auto opened = open_plain_folder(folder); !opened) {
        return fail(std::move(opened).error());
    }
    return {};
}

}  // namespace veldrix
