#pragma once
// Windows lets only the process in the foreground bring a window to the front. A later start of
// the program is that process when the user opens it, so it gives the running instance, the owner
// of the single-instance channel, leave to bring its window forward before handing over.

#include <cstdint>

namespace veldrix::desktop {

// `channel` is the native handle of this process's connection to the running instance. Returns
// whether the leave was given; the running instance then comes forward on its own.
bool allow_channel_owner_foreground(std::intptr_t channel);

}  // namespace veldrix::desktop
