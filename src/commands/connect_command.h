#pragma once
// The page's connect command: the status, the registration of the public address, then, under
// dns_lock, the service's servers on the active adapter through the elevated helper and the new
// state in state.json.

#include "command_handlers.h"

namespace veldrix::commands {

CommandResult connect_command(app::AppHandle& app, const AppContext& context,
                              std::optional<std::string> ip, std::vector<std::string> previous_ips);

}  // namespace veldrix::commands
