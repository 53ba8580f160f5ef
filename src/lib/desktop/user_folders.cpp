#include "user_folders.h"

#include "common/platform.h"

namespace veldrix::desktop {

Result<std::filesystem::path, std::string> app_local_dir(const std::string& identifier) {
    auto base = local_app_data_dir();
    if (!base) {
        return fail(std::move(base.error()));
    }
    return *base / platform::path_from_utf8(identifier);
}

}  // namespace veldrix::desktop
