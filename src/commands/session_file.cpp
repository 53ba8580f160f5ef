#include "session_file.h"

#include <system_error>

namespace veldrix::commands {

void remove_session_file(const std::filesystem::path& data_dir) {
    std::error_code ignored;
    std::filesystem::remove(data_dir / kSessionFileName, ignored);
}

}  // namespace veldrix::commands
