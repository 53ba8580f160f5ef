#include "breakable_mutex.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

namespace veldrix::commands {
namespace {

TEST(BreakableMutex, AHolderThatThrowsBreaksItForEveryLaterUser) {
    BreakableMutex<std::optional<std::string>> slot;
    EXPECT_TRUE(slot.with([](auto& value) { value = "kept"; }));
    EXPECT_EQ(slot.with([](auto& value) { return *value; }), std::optional<std::string>("kept"));

    EXPECT_THROW(slot.with([](auto&) -> int { throw std::runtime_error("holder failed"); }),
                 std::runtime_error);
    EXPECT_TRUE(slot.broken());
    EXPECT_FALSE(slot.with([](auto& value) { value.reset(); }));
    EXPECT_EQ(slot.with([](auto& value) { return value; }), std::nullopt);
}

}  // namespace
}  // namespace veldrix::commands
