#include "command_dispatcher.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "app_context.h"
#include "recording_app.h"
#include "token/memory_credential_store.h"

namespace veldrix::commands {
namespace {

using nlohmann::json;

// The answers one call received, in order.
class Answers {
public:
    app::CommandReply reply() {
        return [this](CommandResult outcome) {
            std::lock_guard lock(mutex_);
            answers_.push_back(std::move(outcome));
            changed_.notify_all();
        };
    }
    std::vector<CommandResult> wait(std::size_t count = 1) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(20), [&] { return answers_.size() >= count; });
        return answers_;
    }
    std::vector<CommandResult> now() {
        std::lock_guard lock(mutex_);
        return answers_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<CommandResult> answers_;
};

AppContext test_context() {
    return make_app_context(std::filesystem::temp_directory_path(), "http://127.0.0.1:9",
                            "http://127.0.0.1:9", std::make_shared<token::MemoryCredentialStore>(),
                            std::make_shared<SystemAccess>())
        .value();
}

CommandResult named(const char* name) {
    return json(name);
}

// Every command answers with its own name, so a test sees which body ran.
CommandHandlers naming_handlers() {
    CommandHandlers h;
    const auto task = [](const char* name) {
        return [name](app::AppHandle&, const AppContext&) { return named(name); };
    };
    h.session = task("session");
    h.begin_browser_login = task("begin_browser_login");
    h.cancel_browser_login = task("cancel_browser_login");
    h.logout = task("logout");
    h.status = task("status");
    h.health = task("health");
    h.connect = [](app::AppHandle&, const AppContext&, std::optional<std::string> ip,
                   std::vector<std::string> previous) {
        return CommandResult(
            json{{"command", "connect"}, {"ip", ip ? json(*ip) : json()}, {"previous", previous}});
    };
    h.register_ip = [](app::AppHandle&, const AppContext&, std::optional<std::string> ip,
                       std::vector<std::string> previous) {
        return CommandResult(json{
            {"command", "register_ip"}, {"ip", ip ? json(*ip) : json()}, {"previous", previous}});
    };
    h.disconnect = task("disconnect");
    h.app_state = [](const AppContext&) { return named("app_state"); };
    h.take_recovery_notice = [](const AppContext&) { return named("take_recovery_notice"); };
    h.check_update = task("check_update");
    h.install_update = task("install_update");
    return h;
}

class Dispatcher : public ::testing::Test {
protected:
    RecordingApp app_;
    std::shared_ptr<TaskPool> pool_ = std::make_shared<TaskPool>();

    CommandDispatcher make(CommandHandlers handlers) {
        return CommandDispatcher(std::move(handlers), test_context(), app_, pool_);
    }
};

TEST_F(Dispatcher, RecognisesTheThirteenNamesExactlyAndRunsEachOwnBody) {
    auto dispatcher = make(naming_handlers());
    for (const char* name :
         {"session", "begin_browser_login", "cancel_browser_login", "logout", "status", "health",
          "disconnect", "app_state", "take_recovery_notice", "check_update", "install_update"}) {
        Answers answers;
        ASSERT_TRUE(dispatcher.dispatch(name, json::object(), answers.reply())) << name;
        const auto got = answers.wait();
        ASSERT_EQ(got.size(), 1u) << name;
        EXPECT_EQ(got[0].value(), json(name));
    }
    for (const char* other : {"Status", "session ", "", "plugin:app|version", "connect_", "ip"}) {
        Answers answers;
        EXPECT_FALSE(dispatcher.dispatch(other, json::object(), answers.reply())) << other;
        EXPECT_TRUE(answers.now().empty());
    }
}

TEST_F(Dispatcher, RunsTheTwoLocalCommandsInPlaceOnTheCallingThread) {
    CommandHandlers handlers;
    std::thread::id ran_on;
    handlers.app_state = [&](const AppContext&) {
        ran_on = std::this_thread::get_id();
        return named("app_state");
    };
    auto dispatcher = make(std::move(handlers));
    Answers answers;
    ASSERT_TRUE(dispatcher.dispatch("app_state", json::object(), answers.reply()));
    ASSERT_EQ(answers.now().size(), 1u) << "answered before dispatch returned";
    EXPECT_EQ(ran_on, std::this_thread::get_id());
}

struct AddressCase {
    const char* label;
    json args;
    std::optional<json> passed;     // what the body received, or none when rejected
    const char* rejected_key = "";  // the key a rejection names
};

TEST_F(Dispatcher, ChecksTheAddressArgumentsAndNeverRunsARejectedCall) {
    const AddressCase cases[] = {
        {"ip null, empty list",
         {{"ip", nullptr}, {"previousIps", json::array()}},
         json{{"ip", nullptr}, {"previous", json::array()}}},
        {"ip left out",
         {{"previousIps", {"1.2.3.4"}}},
         json{{"ip", nullptr}, {"previous", {"1.2.3.4"}}}},
        {"ip a text",
         {{"ip", "5.6.7.8"}, {"previousIps", {"1.1.1.1", "2.2.2.2"}}},
         json{{"ip", "5.6.7.8"}, {"previous", {"1.1.1.1", "2.2.2.2"}}}},
        {"ip a number", {{"ip", 5}, {"previousIps", json::array()}}, std::nullopt, "ip"},
        {"ip a list", {{"ip", {"a"}}, {"previousIps", json::array()}}, std::nullopt, "ip"},
        {"previousIps left out", {{"ip", nullptr}}, std::nullopt, "previousIps"},
        {"previousIps null", {{"previousIps", nullptr}}, std::nullopt, "previousIps"},
        {"previousIps a text", {{"previousIps", "1.2.3.4"}}, std::nullopt, "previousIps"},
        {"previousIps with a number",
         {{"previousIps", {"1.2.3.4", 7}}},
         std::nullopt,
         "previousIps"},
        {"no object at all", json::array(), std::nullopt, "previousIps"},
    };
    for (const char* command : {"connect", "register_ip"}) {
        for (const AddressCase& c : cases) {
            SCOPED_TRACE(std::string(command) + ": " + c.label);
            int runs = 0;
            CommandHandlers handlers;
            const auto body = [&runs](app::AppHandle&, const AppContext&,
                                      std::optional<std::string> ip,
                                      std::vector<std::string> previous) {
                ++runs;
                return CommandResult(json{{"ip", ip ? json(*ip) : json()}, {"previous", previous}});
            };
            handlers.connect = body;
            handlers.register_ip = body;
            auto dispatcher = make(std::move(handlers));
            Answers answers;
            ASSERT_TRUE(dispatcher.dispatch(command, c.args, answers.reply()));
            const auto got = answers.wait();
            ASSERT_EQ(got.size(), 1u);
            if (c.passed) {
                EXPECT_EQ(got[0].value(), *c.passed);
                EXPECT_EQ(runs, 1);
            } else {
                ASSERT_FALSE(got[0]);
                EXPECT_NE(got[0].error().find("`" + std::string(c.rejected_key) + "`"),
                          std::string::npos)
                    << got[0].error();
                EXPECT_NE(got[0].error().find("`" + std::string(command) + "`"), std::string::npos)
                    << got[0].error();
                EXPECT_EQ(runs, 0);
            }
        }
    }
}

TEST_F(Dispatcher, AnswersOnceWithTheInternalErrorWhenABodyThrowsOrIsMissing) {
    CommandHandlers handlers;
    handlers.status = [](app::AppHandle&, const AppContext&) -> CommandResult {
        throw std::runtime_error("body failed");
    };
    handlers.take_recovery_notice = [](const AppContext&) -> CommandResult {
        throw std::logic_error("body failed");
    };
    handlers.connect = [](app::AppHandle&, const AppContext&, std::optional<std::string>,
                          std::vector<std::string>) -> CommandResult { throw 42; };
    // A body that fails by its own text answers with that text.
    handlers.health = [](app::AppHandle&, const AppContext&) -> CommandResult {
        return fail(std::string("متن خطا"));
    };
    auto dispatcher = make(std::move(handlers));
    const std::pair<const char*, json> calls[] = {
        {"status", json::object()},
        {"take_recovery_notice", json::object()},
        {"connect", {{"previousIps", json::array()}}},
        {"disconnect", json::object()},  // no body
        {"app_state", json::object()},   // no body
    };
    for (const auto& [name, args] : calls) {
        SCOPED_TRACE(name);
        Answers answers;
        ASSERT_TRUE(dispatcher.dispatch(name, args, answers.reply()));
        answers.wait();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // a second answer would come
        const auto got = answers.now();
        ASSERT_EQ(got.size(), 1u);
        ASSERT_FALSE(got[0]);
        EXPECT_EQ(got[0].error(), kInternalErrorText);
    }
    Answers answers;
    ASSERT_TRUE(dispatcher.dispatch("health", json::object(), answers.reply()));
    EXPECT_EQ(answers.wait().at(0).error(), "متن خطا");
}

TEST_F(Dispatcher, CommandsBlockedOnTheDnsLockLeaveEveryOtherCommandAnswering) {
    // Elevation prompts held open: bodies that wait on the DNS lock as long as the first holds it.
    std::promise<void> prompt_closed;
    std::shared_future<void> closed = prompt_closed.get_future().share();
    std::promise<void> prompt_open;
    CommandHandlers handlers = naming_handlers();
    handlers.connect = [&, closed](app::AppHandle&, const AppContext& context,
                                   std::optional<std::string>, std::vector<std::string>) {
        std::lock_guard lock(*context.dns_lock);
        prompt_open.set_value();
        closed.wait();
        return CommandResult(json(nullptr));
    };
    handlers.disconnect = [](app::AppHandle&, const AppContext& context) {
        std::lock_guard lock(*context.dns_lock);
        return named("disconnect");
    };
    auto dispatcher = make(std::move(handlers));

    Answers held;
    ASSERT_TRUE(dispatcher.dispatch("connect", {{"previousIps", json::array()}}, held.reply()));
    prompt_open.get_future().wait();
    std::vector<std::unique_ptr<Answers>> waiting;
    for (int i = 0; i < 16; ++i) {
        waiting.push_back(std::make_unique<Answers>());
        ASSERT_TRUE(dispatcher.dispatch("disconnect", json::object(), waiting.back()->reply()));
    }
    for (const char* name : {"logout", "cancel_browser_login", "check_update", "session"}) {
        Answers answers;
        ASSERT_TRUE(dispatcher.dispatch(name, json::object(), answers.reply()));
        const auto got = answers.wait();
        ASSERT_EQ(got.size(), 1u) << name << " answers while the prompt is open";
        EXPECT_EQ(got[0].value(), json(name));
    }
    EXPECT_TRUE(held.now().empty());

    prompt_closed.set_value();
    EXPECT_EQ(held.wait().size(), 1u);
    for (auto& answers : waiting) {
        EXPECT_EQ(answers->wait().at(0).value(), json("disconnect"));
    }
}

}  // namespace
}  // namespace veldrix::commands
