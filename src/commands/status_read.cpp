#include "status_read.h"

#include <utility>

#include "call_with_recovery.h"
#include "known_servers.h"
#include "service_client.h"

namespace veldrix::commands {

Result<StatusRead, std::string> read_status(app::AppHandle& app, const AppContext& context) {
    auto client = api_client(context);
    if (!client) {
        return fail(std::move(client.error()));
    }
    auto status = call_with_recovery<api::StatusResponse>(
        app, context, false, [client = *client] { return client.status(); });
    if (!status) {
        return fail(map_api_error(std::move(status.error()), context, client->token()));
    }
    remember_known_servers(
        context, collect_ip_servers(status->dns_servers.primary, status->dns_servers.secondary));
    return StatusRead{std::move(*client), std::move(*status)};
}

}  // namespace veldrix::commands
