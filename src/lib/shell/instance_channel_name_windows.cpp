#include <windows.h>

#include "single_instance.h"

namespace veldrix::shell {

QString instance_channel_name(const QString& identifier) {
    // Pipe names are machine-wide: the session and the user's name keep each user's apart.
    DWORD session = 0;
    ProcessIdToSessionId(GetCurrentProcessId(), &session);
    return identifier + "-" + QString::number(session) + "-" + qEnvironmentVariable("USERNAME");
}

}  // namespace veldrix::shell
