#pragma once
// Starting a helper program (found on PATH) with its arguments as they are, never through a
// shell, with its standard streams on /dev/null.

#include <sys/types.h>

#include <string>
#include <vector>

#include "common/result.h"

namespace veldrix::desktop {

// The started process's id, or the error number of the failed start.
Result<pid_t, int> spawn_quietly(std::vector<std::string> arguments);

}  // namespace veldrix::desktop
