#include "common/platform.h"
#include "updater/installer_folder.h"

namespace veldrix::updater {

Result<std::filesystem::path, std::string> installer_folder() {
    const std::filesystem::path temp = platform::temp_dir();
    if (temp.empty()) {
        return fail(std::string("the temporary folder is unknown"));
    }
    return temp / "Veldrix";
}

}  // namespace veldrix::updater
