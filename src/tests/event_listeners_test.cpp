#include <gtest/gtest.h>

#include "shell/event_listeners.h"

namespace veldrix::shell {
namespace {

using Ids = std::vector<std::int64_t>;

TEST(EventListeners, EachListenGetsItsOwnIdUnderItsEventName) {
    EventListeners listeners;
    const auto first = listeners.listen("window-focused");
    const auto second = listeners.listen("window-focused");
    const auto other = listeners.listen("auth-success");
    EXPECT_NE(first, second);
    EXPECT_EQ(listeners.listeners("window-focused"), (Ids{first, second}));
    EXPECT_EQ(listeners.listeners("auth-success"), (Ids{other}));
    EXPECT_EQ(listeners.listeners("nobody-listens"), Ids{});
}

TEST(EventListeners, UnlistenEndsOnlyThatSubscription) {
    EventListeners listeners;
    const auto first = listeners.listen("ip-changed");
    const auto second = listeners.listen("ip-changed");
    listeners.unlisten("ip-changed", first);
    EXPECT_EQ(listeners.listeners("ip-changed"), (Ids{second}));
    listeners.unlisten("adapter-changed", second);  // the id under another name: ignored
    listeners.unlisten("ip-changed", 999);
    EXPECT_EQ(listeners.listeners("ip-changed"), (Ids{second}));
    listeners.unlisten("ip-changed", second);
    EXPECT_EQ(listeners.listeners("ip-changed"), Ids{});
    EXPECT_GT(listeners.listen("ip-changed"), second) << "ids are never reused";
}

}  // namespace
}  // namespace veldrix::shell
