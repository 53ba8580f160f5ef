#include "task_pool.h"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <vector>

namespace veldrix::commands {
namespace {

TEST(TaskPool, RunsEveryTaskAtOnceAndNeverWaitsForABlockedOneWhenDropped) {
    auto pool = std::make_unique<TaskPool>();
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::vector<std::promise<void>> started(24);
    for (auto& promise : started) {
        pool->spawn([&promise, released] {
            promise.set_value();
            released.wait();
        });
    }
    for (auto& promise : started) {
        EXPECT_EQ(promise.get_future().wait_for(std::chrono::seconds(20)),
                  std::future_status::ready);
    }
    // A task that throws leaves its worker and the pool working.
    pool->spawn([] { throw std::runtime_error("task failed"); });
    std::promise<void> after;
    pool->spawn([&after] { after.set_value(); });
    EXPECT_EQ(after.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);

    pool.reset();  // returns while 24 tasks are still blocked: nothing is joined
    release.set_value();
}

}  // namespace
}  // namespace veldrix::commands
