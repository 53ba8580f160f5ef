#pragma once
// The program's table of command bodies, as the dispatcher runs them.

#include "command_handlers.h"

namespace veldrix::commands {

CommandHandlers all_command_handlers();

}  // namespace veldrix::commands
