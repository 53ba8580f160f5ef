#include "command_handlers.h"
#include "connect_command.h"
#include "disconnect_command.h"
#include "ip_registration.h"
#include "state_commands.h"
#include "status_commands.h"

namespace veldrix::commands {

void add_connection_commands(CommandHandlers& handlers) {
    handlers.status = status_command;
    handlers.health = health_command;
    handlers.connect = connect_command;
    handlers.register_ip = register_ip_command;
    handlers.disconnect = disconnect_command;
    handlers.app_state = app_state_command;
    handlers.take_recovery_notice = take_recovery_notice_command;
}

}  // namespace veldrix::commands
