#include "all_command_handlers.h"

namespace veldrix::commands {

CommandHandlers all_command_handlers() {
    CommandHandlers handlers;
    add_account_commands(handlers);
    add_connection_commands(handlers);
    return handlers;
}

}  // namespace veldrix::commands
