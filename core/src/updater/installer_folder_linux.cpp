#include "common/xdg_folders.h"
#include "updater/installer_folder.h"

namespace veldrix::updater {

Result<std::filesystem::path, std::string> installer_folder() {
    auto cache = xdg::cache_home();
    if (!cache) {
        return fail(std::move(cache).error());
    }
    return *cache / "Veldrix";
}

}  // namespace veldrix::updater
