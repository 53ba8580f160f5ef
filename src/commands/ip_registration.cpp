#include "ip_registration.h"

#include <utility>

#include "call_with_recovery.h"
#include "common/text.h"
#include "service_client.h"
#include "status_read.h"

namespace veldrix::commands {

json::Value to_json_value(const ConnectResult& result) {
    json::Value value = json::Value::object();
    value["registered_ip"] = result.registered_ip;
    value["replaced_ips"] = result.replaced_ips;
    value["message"] = result.message;
    return value;
}

bool has_active_subscription(const api::StatusResponse& status) {
    return status.subscription && status.subscription->is_active;
}

Result<ConnectResult, std::string> register_public_ip(
    app::AppHandle& app, const AppContext& context, const api::ApiClient& client,
    const api::StatusResponse& status, const std::optional<std::string>& ip,
    const std::vector<std::string>& previous_ips, bool automatic) {
    if (!has_active_subscription(status)) {
        return fail(std::string(kNoSubscriptionText));
    }
    const bool other_address = ip && text::trim(*ip) != status.client_ip;
    if (!other_address && status.ip_state == api::IpState::Match) {
        return ConnectResult{status.client_ip, {}, {}};
    }
    auto answer = call_with_recovery<api::ConnectResponse>(
        app, context, automatic, [&] { return client.connect(ip, previous_ips); });
    if (!answer) {
        return fail(map_api_error(std::move(answer.error()), context, client.token()));
    }
    return ConnectResult{std::move(answer->registered_ip), std::move(answer->replaced_ips),
                         std::move(answer->detail)};
}

CommandResult register_ip_command(app::AppHandle& app, const AppContext& shared,
                                  std::optional<std::string> ip,
                                  std::vector<std::string> previous_ips) {
    const auto context = clone_context(shared);
    auto read = read_status(app, context);
    if (!read) {
        return fail(std::move(read.error()));
    }
    auto result =
        register_public_ip(app, context, read->client, read->status, ip, previous_ips, false);
    if (!result) {
        return fail(std::move(result.error()));
    }
    return to_json_value(*result);
}

}  // namespace veldrix::commands
