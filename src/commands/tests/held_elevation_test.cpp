// The program's whole table of commands on the dispatcher's pool while an elevation prompt stays
// open: the command waiting for it holds the DNS lock, and every command that needs neither
// answers.

#include <gtest/gtest.h>

#include <future>

#include "all_command_handlers.h"
#include "command_dispatcher.h"
#include "command_fixture.h"
#include "service_standin.h"

namespace veldrix::commands::testing {
namespace {

using nlohmann::json;

class HeldElevation : public CommandTest {};

TEST_F(HeldElevation, LeavesLogoutCancelAndTheUpdateCheckAnswering) {
    auto service = standin::ServiceStandin::start().value();
    use_service(service->base_url());
    ASSERT_TRUE(credentials_->set(service->issue_token()));

    std::promise<void> prompt_shown;
    std::promise<void> prompt_answered;
    std::shared_future<void> answered = prompt_answered.get_future().share();
    system_->on_helper_start = [&prompt_shown, answered] {
        prompt_shown.set_value();
        answered.wait();
    };
    CommandDispatcher dispatcher(all_command_handlers(), context_, app_,
                                 std::make_shared<TaskPool>());
    std::promise<CommandResult> connected;
    ASSERT_TRUE(
        dispatcher.dispatch("connect", {{"ip", nullptr}, {"previousIps", json::array()}},
                            [&](CommandResult result) { connected.set_value(std::move(result)); }));
    ASSERT_EQ(prompt_shown.get_future().wait_for(std::chrono::seconds(20)),
              std::future_status::ready);

    // Another change of the DNS queues behind the prompt.
    std::promise<CommandResult> disconnected;
    ASSERT_TRUE(dispatcher.dispatch("disconnect", json::object(), [&](CommandResult result) {
        disconnected.set_value(std::move(result));
    }));
    for (const char* name : {"check_update", "cancel_browser_login", "logout"}) {
        std::promise<CommandResult> answer;
        auto future = answer.get_future();
        ASSERT_TRUE(dispatcher.dispatch(name, json::object(), [&](CommandResult result) {
            answer.set_value(std::move(result));
        }));
        ASSERT_EQ(future.wait_for(std::chrono::seconds(20)), std::future_status::ready)
            << name << " answers while the prompt is open";
        EXPECT_EQ(future.get().value(), json(nullptr)) << name;
    }
    EXPECT_EQ(credentials_->token(), std::nullopt);

    prompt_answered.set_value();
    auto connect_future = connected.get_future();
    auto disconnect_future = disconnected.get_future();
    ASSERT_EQ(connect_future.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    ASSERT_EQ(disconnect_future.wait_for(std::chrono::seconds(20)), std::future_status::ready);
}

}  // namespace
}  // namespace veldrix::commands::testing
