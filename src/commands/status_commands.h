#pragma once
// The page's status and health commands.

#include "api/api_client.h"
#include "command_handlers.h"

namespace veldrix::commands {

// The service's status of the signed-in user, as the page reads it.
CommandResult status_command(app::AppHandle& app, const AppContext& context);

// Whether the service answers its ping within 6 seconds: true or false, never an error. One of
// the automatic callers of call_with_recovery.
CommandResult health_command(app::AppHandle& app, const AppContext& context);

// The ping abandoned after 6 seconds in whatever phase it is, body included: then a network error
// with an empty text.
Result<bool, api::ApiError> ping_with_timeout(api::ApiClient client);

}  // namespace veldrix::commands
