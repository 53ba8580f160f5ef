#include <windows.h>

#include "foreground_permission.h"

namespace veldrix::desktop {

bool allow_channel_owner_foreground(std::intptr_t channel) {
    // The channel is a named pipe: its server is the running instance.
    ULONG owner = 0;
    return GetNamedPipeServerProcessId(reinterpret_cast<HANDLE>(channel), &owner) &&
           AllowSetForegroundWindow(owner);
}

}  // namespace veldrix::desktop
