#pragma once
// The bodies of the page's thirteen commands, as the dispatcher starts them. Each module of
// commands fills in its own; the dispatcher writes a body's value as the call's JSON answer and a
// failure as its one error text.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/app_handle.h"
#include "app_context.h"
#include "common/json.h"
#include "common/result.h"

namespace veldrix::commands {

using CommandResult = Result<json::Value, std::string>;

// The answer of a command whose own state is unusable (a broken lock, a body that failed
// unexpectedly): the user can only start the program again.
inline constexpr char kInternalErrorText[] = "خطای داخلی برنامه. برنامه را دوباره باز کنید.";
// A command that the page calls without arguments; runs as a task.
using TaskCommand = std::function<CommandResult(app::AppHandle& app, const AppContext& context)>;
// connect and register_ip: the page's `ip` (none for null or a missing key) and `previousIps`.
using AddressCommand = std::function<CommandResult(app::AppHandle& app, const AppContext& context,
                                                   std::optional<std::string> ip,
                                                   std::vector<std::string> previous_ips)>;
// app_state and take_recovery_notice: read local state in place on the GUI thread.
using LocalCommand = std::function<CommandResult(const AppContext& context)>;

struct CommandHandlers {
    TaskCommand session;
    TaskCommand begin_browser_login;
    TaskCommand cancel_browser_login;
    TaskCommand logout;
    TaskCommand status;
    TaskCommand health;
    AddressCommand connect;
    AddressCommand register_ip;
    TaskCommand disconnect;
    LocalCommand app_state;
    LocalCommand take_recovery_notice;
    TaskCommand check_update;
    TaskCommand install_update;
};

// session, begin_browser_login, cancel_browser_login, logout.
void add_account_commands(CommandHandlers& handlers);
// status, health, connect, register_ip, disconnect, app_state, take_recovery_notice.
void add_connection_commands(CommandHandlers& handlers);
// check_update, install_update.
void add_update_commands(CommandHandlers& handlers);

}  // namespace veldrix::commands
