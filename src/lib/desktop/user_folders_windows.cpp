#include <windows.h>

#include <shlobj.h>

#include "user_folders.h"

namespace veldrix::desktop {

Result<std::filesystem::path, std::string> local_app_data_dir() {
    PWSTR folder = nullptr;
    const HRESULT result = SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &folder);
    if (FAILED(result)) {
        CoTaskMemFree(folder);
        return fail(std::string("the local application-data folder is unknown"));
    }
    std::filesystem::path path(folder);
    CoTaskMemFree(folder);
    return path;
}

}  // namespace veldrix::desktop
