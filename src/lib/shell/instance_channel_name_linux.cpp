#include <QDir>
#include <QStandardPaths>

#include "common/platform.h"
#include "single_instance.h"

namespace veldrix::shell {

QString instance_channel_name(const QString& identifier) {
    // The runtime folder is the user's own (mode 0700, checked by Qt), so no other user can take
    // the name first and receive a start's command line.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation))
        .filePath(identifier + ".instance");
}

std::filesystem::path instance_lock_file(const QString& identifier) {
    return platform::path_from_utf8((instance_channel_name(identifier) + ".lock").toStdString());
}

}  // namespace veldrix::shell
