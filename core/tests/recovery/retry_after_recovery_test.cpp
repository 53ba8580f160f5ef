#include "recovery/retry_after_recovery.h"

#include <gtest/gtest.h>

#include <deque>
#include <variant>

namespace veldrix::recovery {
namespace {

using api::ApiError;

const ApiError kNetwork{ApiError::Network{"refused"}};
const ApiError kSecondNetwork{ApiError::Network{"timed out"}};
const ApiError kUnauthorized{ApiError::Unauthorized{}};

struct Case {
    const char* name;
    std::deque<Result<int, ApiError>> runs;  // what each run of the operation gives
    std::optional<RecoveryOutcome> outcome;  // the recovery step's, when it is expected to run
    std::variant<int, CallError> expected;
};

TEST(RetryAfterRecovery, TurnsTheFirstErrorAndTheCheckIntoTheResult) {
    const Case cases[] = {
        {"a value", {7}, std::nullopt, 7},
        {"another error", {fail(kUnauthorized)}, std::nullopt, (CallError{kUnauthorized})},
        {"failed check",
         {fail(kNetwork)},
         RecoveryOutcome{true, "declined"},
         (CallError{CallError::RecoveryFailed{"declined"}})},
        {"nothing restored",
         {fail(kNetwork)},
         RecoveryOutcome{false, std::nullopt},
         (CallError{CallError::Offline{}})},
        {"restored, second run succeeds", {fail(kNetwork), 8}, RecoveryOutcome{false, "notice"}, 8},
        {"restored, second run fails again",
         {fail(kNetwork), fail(kSecondNetwork)},
         RecoveryOutcome{false, "notice"},
         (CallError{kSecondNetwork})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto runs = c.runs;
        const auto planned_runs = runs.size();
        int recoveries = 0;
        const ServiceOperation<int> operation = [&]() -> Result<int, ApiError> {
            EXPECT_FALSE(runs.empty()) << "one run too many";
            auto next = runs.front();
            runs.pop_front();
            return next;
        };
        const auto result = retry_after_recovery<int>(operation, [&] {
            ++recoveries;
            return c.outcome.value_or(RecoveryOutcome{});
        });
        using Outcome = std::variant<int, CallError>;
        const Outcome got = result ? Outcome(*result) : Outcome(result.error());
        EXPECT_TRUE(got == c.expected);
        EXPECT_EQ(recoveries, c.outcome ? 1 : 0);
        EXPECT_TRUE(runs.empty()) << planned_runs - runs.size() << " of " << planned_runs;
    }
}

}  // namespace
}  // namespace veldrix::recovery
