#pragma once
// The page's thirteen commands, as the shell hands them over: app_state and take_recovery_notice
// run in place on the GUI thread, every other command as a task on the pool. Each call is answered
// exactly once: with the body's value, its error text, or the internal-error text when the body
// throws, has no body, or cannot be started.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app_handle.h"
#include "app/page_commands.h"
#include "app_context.h"
#include "command_handlers.h"
#include "task_pool.h"

namespace veldrix::commands {

// The arguments of connect and register_ip as the page sends them: `ip` a text, null or left out;
// `previousIps` a list of texts. A rejected call's text names the command and the key.
struct AddressArguments {
    std::optional<std::string> ip;
    std::vector<std::string> previous_ips;
};
Result<AddressArguments, std::string> read_address_arguments(const std::string& command,
                                                             const nlohmann::json& args);

class CommandDispatcher final : public app::PageCommands {
public:
    // `app` must outlive every task the dispatcher starts (the shell lives until the process ends).
    CommandDispatcher(CommandHandlers handlers, AppContext context, app::AppHandle& app,
                      std::shared_ptr<TaskPool> pool);

    bool dispatch(const std::string& name, const nlohmann::json& args,
                  app::CommandReply reply) override;

private:
    CommandHandlers handlers_;
    AppContext context_;
    app::AppHandle& app_;
    std::shared_ptr<TaskPool> pool_;
};

}  // namespace veldrix::commands
