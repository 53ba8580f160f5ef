#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <variant>

#include "time_limited_call.h"

namespace veldrix::commands {
namespace {

using api::ApiError;
using Outcome = Result<bool, ApiError>;
using Seen = std::variant<bool, ApiError>;

Seen seen(const Outcome& outcome) {
    return outcome ? Seen(*outcome) : Seen(outcome.error());
}

// A limit of zero fires at once; the call ends only after it has fired, so each outcome below
// arrives just as the limit passes, whatever the machine's speed.
Outcome finished_as_the_limit_passes(Outcome outcome) {
    return call_within<bool>(std::chrono::milliseconds(0), [&](const api::RequestOptions& options) {
        while (!options.cancel->cancelled()) {
            std::this_thread::yield();
        }
        return outcome;
    });
}

TEST(CallWithin, AnAnswerThatArrivedAsTheLimitPassedIsKept) {
    const struct {
        const char* what;
        Outcome outcome;
        Seen expected;
    } cases[] = {
        {"a value", true, true},
        {"a rejected token", fail(ApiError{ApiError::Unauthorized{}}),
         ApiError{ApiError::Unauthorized{}}},
        {"an unreadable answer", fail(ApiError{ApiError::Decode{"bad"}}),
         ApiError{ApiError::Decode{"bad"}}},
        {"the abandoned request: the time-out's network error",
         fail(ApiError{ApiError::Network{"request abandoned by the caller"}}),
         ApiError{ApiError::Network{}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(seen(finished_as_the_limit_passes(c.outcome)), c.expected) << c.what;
    }
}

TEST(CallWithin, ACallWithinItsLimitGivesItsOwnOutcome) {
    const auto within = [](Outcome outcome) {
        return seen(
            call_within<bool>(std::chrono::hours(1), [&](const api::RequestOptions& options) {
                EXPECT_FALSE(options.cancel->cancelled());
                return outcome;
            }));
    };
    EXPECT_EQ(within(false), Seen(false));
    EXPECT_EQ(within(fail(ApiError{ApiError::Network{"refused"}})),
              Seen(ApiError{ApiError::Network{"refused"}}));
}

}  // namespace
}  // namespace veldrix::commands
