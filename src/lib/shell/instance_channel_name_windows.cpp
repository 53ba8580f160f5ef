#include <windows.h>

#include <system_error>

#include "common/platform.h"
#include "desktop/user_folders.h"
#include "single_instance.h"

namespace veldrix::shell {

QString instance_channel_name(const QString& identifier) {
    // Pipe names are machine-wide: the session and the user's name keep each user's apart.
    DWORD session = 0;
    ProcessIdToSessionId(GetCurrentProcessId(), &session);
    return identifier + "-" + QString::number(session) + "-" + qEnvironmentVariable("USERNAME");
}

std::filesystem::path instance_lock_file(const QString& identifier) {
    // The application's folder is the user's own; the lock may be taken before anything else has
    // created it. Without the folder the path is empty: the lock cannot be taken, and the claim
    // goes on without it.
    auto folder = desktop::app_local_dir(identifier.toStdString());
    if (!folder) {
        return {};
    }
    std::error_code ignored;
    std::filesystem::create_directories(*folder, ignored);
    return *folder /
           platform::path_from_utf8((instance_channel_name(identifier) + ".lock").toStdString());
}

}  // namespace veldrix::shell
