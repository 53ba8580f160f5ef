// The program's whole table of commands on the dispatcher's pool while an elevation prompt stays
// open: the command waiting for it holds the DNS lock, another change of the DNS waits until it
// lets go, and every command that needs neither answers.

#include <gtest/gtest.h>

#include <future>
#include <memory>

#include "all_command_handlers.h"
#include "command_dispatcher.h"
#include "command_fixture.h"
#include "service_standin.h"

namespace veldrix::commands::testing {
namespace {

using nlohmann::json;

class HeldElevation : public CommandTest {};

TEST_F(HeldElevation, QueuesTheNextDnsChangeAndLeavesLogoutCancelAndTheUpdateCheckAnswering) {
    auto service = standin::ServiceStandin::start().value();
    use_service(service->base_url());
    ASSERT_TRUE(credentials_->set(service->issue_token()));

    std::promise<void> prompt_shown;
    std::promise<void> prompt_answered;
    std::shared_future<void> answered = prompt_answered.get_future().share();
    // Only the first start of the helper (the connect's) waits for the user.
    system_->on_helper_start = first_call_only([&prompt_shown, answered] {
        prompt_shown.set_value();
        answered.wait();
    });
    CommandDispatcher dispatcher(all_command_handlers(), context_, app_,
                                 std::make_shared<TaskPool>());
    std::promise<CommandResult> connected;
    ASSERT_TRUE(
        dispatcher.dispatch("connect", {{"ip", nullptr}, {"previousIps", json::array()}},
                            [&](CommandResult result) { connected.set_value(std::move(result)); }));
    ASSERT_EQ(prompt_shown.get_future().wait_for(std::chrono::seconds(20)),
              std::future_status::ready);
    const bool lock_free = context_.dns_lock->try_lock();
    if (lock_free) {
        context_.dns_lock->unlock();
    }
    EXPECT_FALSE(lock_free) << "the connect holds the DNS lock while its prompt is open";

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
    auto connect_future = connected.get_future();
    auto disconnect_future = disconnected.get_future();
    EXPECT_EQ(disconnect_future.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
        << "the disconnect answered while the connect's prompt was open";

    prompt_answered.set_value();
    ASSERT_EQ(connect_future.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    ASSERT_EQ(disconnect_future.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_TRUE(connect_future.get());

    // The disconnect ran once the connect had let go: it undid that connect.
    EXPECT_EQ(disconnect_future.get().value(), json(nullptr));
    EXPECT_EQ(system_->helper_starts, 2);
    EXPECT_EQ(servers_of(kEthernet), "192.168.1.1");
    EXPECT_FALSE(read_state().connected);
    EXPECT_EQ(read_state().applied, std::nullopt);
}

}  // namespace
}  // namespace veldrix::commands::testing
