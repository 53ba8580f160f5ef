#include "status_commands.h"

#include <chrono>

#include "api/page_json.h"
#include "call_with_recovery.h"
#include "service_client.h"
#include "status_read.h"
#include "time_limited_call.h"

namespace veldrix::commands {

namespace {

constexpr std::chrono::milliseconds kPingLimit{6000};

}  // namespace

CommandResult status_command(app::AppHandle& app, const AppContext& shared) {
    const auto context = clone_context(shared);
    auto read = read_status(app, context);
    if (!read) {
        return fail(std::move(read.error()));
    }
    return api::serialize_status(read->status);
}

CommandResult health_command(app::AppHandle& app, const AppContext& shared) {
    const auto context = clone_context(shared);
    // The ping needs no sign-in: a token store that waits on its unlock prompt must not hold up
    // the call, nor the recovery that its network error starts.
    auto client = api_client_without_token(context);
    if (!client) {
        return json::Value(false);
    }
    auto answer = call_with_recovery<bool>(
        app, context, true, [client = *client] { return ping_with_timeout(client); });
    return json::Value(answer && *answer);
}

Result<bool, api::ApiError> ping_with_timeout(api::ApiClient client) {
    return call_within<bool>(
        kPingLimit, [&](const api::RequestOptions& options) { return client.ping(options); });
}

}  // namespace veldrix::commands
