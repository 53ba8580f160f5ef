#pragma once
// The two commands that read local state in place on the GUI thread: neither waits for dns_lock,
// so an open elevation prompt never holds them up.

#include "command_handlers.h"

namespace veldrix::commands {

// {"connected", "applied_adapter", "servers"} from state.json, read without dns_lock; while not
// connected, no adapter and no servers.
CommandResult app_state_command(const AppContext& context);

// The notice the last recovery left, once ({"message": ...}); null when none is kept or its lock
// is broken.
CommandResult take_recovery_notice_command(const AppContext& context);

}  // namespace veldrix::commands
