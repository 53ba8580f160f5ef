#include "process_exit.h"

#include <cstdio>
#include <cstdlib>

#include "log/log.h"

namespace veldrix::desktop {

void end_process(int exit_code) {
    log::flush();
    std::fflush(nullptr);
    std::_Exit(exit_code);
}

}  // namespace veldrix::desktop
