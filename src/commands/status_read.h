#pragma once
// The first steps of status, register_ip and connect: the service client, the status read through
// call_with_recovery (not automatic) and the resolvers it names added to the known servers.

#include <string>

#include "api/api_client.h"
#include "api/records.h"
#include "app/app_handle.h"
#include "app_context.h"
#include "common/result.h"

namespace veldrix::commands {

struct StatusRead {
    api::ApiClient client;
    api::StatusResponse status;
};

// Fails with the text of api_client or of map_api_error ("SESSION_EXPIRED" after the sign-in was
// cleared when the token was rejected).
Result<StatusRead, std::string> read_status(app::AppHandle& app, const AppContext& context);

}  // namespace veldrix::commands
