#include "common/xdg_folders.h"
#include "user_folders.h"

namespace veldrix::desktop {

Result<std::filesystem::path, std::string> local_app_data_dir() {
    return xdg::data_home();
}

}  // namespace veldrix::desktop
