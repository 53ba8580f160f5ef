#include "token_wait.h"

#include <gtest/gtest.h>

#include <thread>

#include "command_fixture.h"

namespace veldrix::commands {
namespace {

using Answer = std::optional<Result<StoredToken, std::string>>;

class TokenWaitTest : public testing::CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        ASSERT_TRUE(credentials_->set("stored"));
        store_ = &hold_token_store();
    }

    // The first answer the wait gives, asked again while it has none.
    static Result<StoredToken, std::string> first_answer(TokenWait& wait,
                                                         const AppContext& context) {
        Answer answer;
        while (!(answer = wait.read(context))) {
            std::this_thread::yield();
        }
        return std::move(*answer);
    }

    testing::BlockingCredentialStore* store_ = nullptr;
};

TEST_F(TokenWaitTest, AHeldReadIsTheOnlyOneAndTheNextCallerTakesItsLateAnswer) {
    TokenWait wait(std::chrono::milliseconds(0));
    EXPECT_FALSE(wait.read(context_));
    store_->wait_for_calls(1);
    EXPECT_FALSE(wait.read(context_));
    EXPECT_FALSE(wait.read(context_));

    store_->release();
    const auto late = first_answer(wait, context_);
    ASSERT_TRUE(late) << late.error();
    EXPECT_EQ(late->token, "stored");
    EXPECT_EQ(store_->calls(), 1);

    // Taken once: the next caller asks the store again.
    const auto fresh = first_answer(wait, context_);
    ASSERT_TRUE(fresh) << fresh.error();
    EXPECT_EQ(store_->calls(), 2);
}

TEST_F(TokenWaitTest, CallersWaitingOnOneReadAllHaveItsAnswer) {
    TokenWait wait(std::chrono::seconds(60));
    Answer first;
    Answer second;
    std::thread one([&] { first = wait.read(context_); });
    std::thread other([&] { second = wait.read(context_); });
    store_->wait_for_calls(1);
    store_->release();
    one.join();
    other.join();
    ASSERT_TRUE(first && *first);
    ASSERT_TRUE(second && *second);
    EXPECT_EQ((*first)->token, "stored");
    EXPECT_EQ((*second)->token, "stored");
}

}  // namespace
}  // namespace veldrix::commands
