#include "foreground_permission.h"

namespace veldrix::desktop {

// The Linux desktops let the running instance raise its own window: there is no leave to give.
bool allow_channel_owner_foreground(std::intptr_t) {
    return true;
}

}  // namespace veldrix::desktop
