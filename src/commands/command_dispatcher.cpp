#include "command_dispatcher.h"

#include <functional>
#include <utility>

namespace veldrix::commands {

namespace {

// Answers the page once: with the first outcome given, or with the internal-error text when the
// call is dropped unanswered (its body threw, or its task never ran).
class OnceReply {
public:
    explicit OnceReply(app::CommandReply reply) : reply_(std::move(reply)) {}
    OnceReply(const OnceReply&) = delete;
    OnceReply& operator=(const OnceReply&) = delete;
    ~OnceReply() { answer(fail(std::string(kInternalErrorText))); }

    void answer(CommandResult outcome) {
        if (reply_) {
            auto reply = std::move(reply_);
            reply_ = nullptr;
            reply(std::move(outcome));
        }
    }

private:
    app::CommandReply reply_;
};

// A body's outcome; an exception escaping it becomes the internal-error text.
CommandResult run_body(const std::function<CommandResult()>& body) {
    try {
        return body();
    } catch (...) {
        return fail(std::string(kInternalErrorText));
    }
}

std::string invalid_argument(const std::string& command, const std::string& key,
                             const std::string& problem) {
    return "invalid args `" + key + "` for command `" + command + "`: " + problem;
}

enum class Kind { Task, Address, Local };

struct Entry {
    const char* name;
    Kind kind;
    TaskCommand CommandHandlers::*task = nullptr;
    AddressCommand CommandHandlers::*address = nullptr;
    LocalCommand CommandHandlers::*local = nullptr;
};

Entry task(const char* name, TaskCommand CommandHandlers::*member) {
    return {name, Kind::Task, member, nullptr, nullptr};
}
Entry address(const char* name, AddressCommand CommandHandlers::*member) {
    return {name, Kind::Address, nullptr, member, nullptr};
}
Entry local(const char* name, LocalCommand CommandHandlers::*member) {
    return {name, Kind::Local, nullptr, nullptr, member};
}

const Entry* find_command(const std::string& name) {
    static const Entry entries[] = {
        task("session", &CommandHandlers::session),
        task("begin_browser_login", &CommandHandlers::begin_browser_login),
        task("cancel_browser_login", &CommandHandlers::cancel_browser_login),
        task("logout", &CommandHandlers::logout),
        task("status", &CommandHandlers::status),
        task("health", &CommandHandlers::health),
        address("connect", &CommandHandlers::connect),
        address("register_ip", &CommandHandlers::register_ip),
        task("disconnect", &CommandHandlers::disconnect),
        local("app_state", &CommandHandlers::app_state),
        local("take_recovery_notice", &CommandHandlers::take_recovery_notice),
        task("check_update", &CommandHandlers::check_update),
        task("install_update", &CommandHandlers::install_update),
    };
    for (const Entry& entry : entries) {
        if (name == entry.name) {
            return &entry;
        }
    }
    return nullptr;
}

}  // namespace

Result<AddressArguments, std::string> read_address_arguments(const std::string& command,
                                                             const nlohmann::json& args) {
    AddressArguments read;
    const bool object = args.is_object();
    if (const auto ip = object ? args.find("ip") : args.end(); object && ip != args.end()) {
        if (ip->is_string()) {
            read.ip = ip->get<std::string>();
        } else if (!ip->is_null()) {
            return fail(invalid_argument(command, "ip", "expected a text or null"));
        }
    }
    const auto previous = object ? args.find("previousIps") : args.end();
    if (!object || previous == args.end()) {
        return fail(invalid_argument(command, "previousIps",
                                     "command " + command + " missing required key previousIps"));
    }
    if (!previous->is_array()) {
        return fail(invalid_argument(command, "previousIps", "expected a list of texts"));
    }
    for (const auto& item : *previous) {
        if (!item.is_string()) {
            return fail(invalid_argument(command, "previousIps", "expected a list of texts"));
        }
        read.previous_ips.push_back(item.get<std::string>());
    }
    return read;
}

CommandDispatcher::CommandDispatcher(CommandHandlers handlers, AppContext context,
                                     app::AppHandle& app, std::shared_ptr<TaskPool> pool)
    : handlers_(std::move(handlers)),
      context_(std::move(context)),
      app_(app),
      pool_(std::move(pool)) {}

bool CommandDispatcher::dispatch(const std::string& name, const nlohmann::json& args,
                                 app::CommandReply reply) {
    const Entry* entry = find_command(name);
    if (!entry) {
        return false;
    }
    auto once = std::make_shared<OnceReply>(std::move(reply));

    if (entry->kind == Kind::Local) {
        const LocalCommand& body = handlers_.*(entry->local);
        if (body) {
            once->answer(run_body([&] { return body(context_); }));
        }
        return true;
    }

    std::function<CommandResult()> body;
    if (entry->kind == Kind::Address) {
        auto arguments = read_address_arguments(name, args);
        if (!arguments) {
            once->answer(fail(std::move(arguments.error())));
            return true;
        }
        if (const AddressCommand& command = handlers_.*(entry->address)) {
            body = [command, app = &app_, context = clone_context(context_),
                    arguments = std::move(*arguments)] {
                return command(*app, context, arguments.ip, arguments.previous_ips);
            };
        }
    } else if (const TaskCommand& command = handlers_.*(entry->task)) {
        body = [command, app = &app_, context = clone_context(context_)] {
            return command(*app, context);
        };
    }
    if (!body) {
        return true;  // `once` answers with the internal-error text as it goes
    }
    try {
        pool_->spawn([once, body = std::move(body)] { once->answer(run_body(body)); });
    } catch (...) {
        // No worker could be started; `once` answers as the task is dropped.
    }
    return true;
}

}  // namespace veldrix::commands
