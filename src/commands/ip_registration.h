#pragma once
// Registering the caller's public address with the service when the service does not know it
// yet: the step connect runs before it applies the service's DNS, and the register_ip command.

#include <optional>
#include <string>
#include <vector>

#include "api/api_client.h"
#include "api/records.h"
#include "command_handlers.h"
#include "common/json.h"

namespace veldrix::commands {

inline constexpr char kNoSubscriptionText[] =
    "اشتراک DNS فعالی ندارید. برای خرید یا تمدید به سایت مراجعه کنید.";

// The result of register_ip and connect.
struct ConnectResult {
    // The service's registered_ip after a registration, else the status's client_ip.
    std::string registered_ip;
    // Empty when no registration was made.
    std::vector<std::string> replaced_ips;
    // The service's detail; empty when no registration was made.
    std::string message;

    friend bool operator==(const ConnectResult&, const ConnectResult&) = default;
};

// {"registered_ip", "replaced_ips", "message"} in this order.
json::Value to_json_value(const ConnectResult& result);

bool has_active_subscription(const api::StatusResponse& status);

// Registers when `ip` (trimmed) differs from the status's client_ip or the address is not the
// registered one ("match"); `ip` and `previous_ips` are sent as given. Fails with the
// subscription text, or the text of map_api_error for a failed registration.
Result<ConnectResult, std::string> register_public_ip(
    app::AppHandle& app, const AppContext& context, const api::ApiClient& client,
    const api::StatusResponse& status, const std::optional<std::string>& ip,
    const std::vector<std::string>& previous_ips, bool automatic);

// The status, its resolvers remembered, then the registration; never touches the adapter.
CommandResult register_ip_command(app::AppHandle& app, const AppContext& context,
                                  std::optional<std::string> ip,
                                  std::vector<std::string> previous_ips);

}  // namespace veldrix::commands
