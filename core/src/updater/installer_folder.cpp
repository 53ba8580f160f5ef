#include "updater/installer_folder.h"

#include "common/platform.h"

namespace veldrix::updater {

std::filesystem::path installer_path(const std::filesystem::path& folder,
                                     std::string_view version) {
    return folder / platform::path_from_utf8("Veldrix-" + std::string(version) + ".exe");
}

}  // namespace veldrix::updater
