#pragma once
// How commands and the monitor call the service: a network error runs the DNS recovery check,
// within the recovery cool-down of the automatic callers (the health command and the monitor).

#include <chrono>

#include "app/app_handle.h"
#include "app_context.h"
#include "recovery/retry_after_recovery.h"
#include "recovery_check.h"

namespace veldrix::commands {

using recovery::CallError;
using recovery::ServiceOperation;

inline constexpr std::chrono::seconds kRecoveryCooldown{1800};

namespace detail {

// The cool-down mark; a broken lock reads as none.
std::optional<std::chrono::steady_clock::time_point> cooldown_mark(const AppContext& context);
void clear_cooldown(const AppContext& context);
void start_cooldown(const AppContext& context);

}  // namespace detail

// The operation must send its request afresh on each run: it may run twice.
template <class T>
Result<T, CallError> call_with_recovery(app::AppHandle& app, const AppContext& context,
                                        bool automatic, const ServiceOperation<T>& operation) {
    if (automatic) {
        const auto mark = detail::cooldown_mark(context);
        if (mark && context.system->monotonic_now() < *mark) {
            auto once = operation();
            if (once) {
                return std::move(*once);
            }
            return fail(CallError{std::move(once.error())});
        }
    } else {
        detail::clear_cooldown(context);
    }
    // Only a check that tried a restore holds the next ones back: one that stopped before it
    // showed no prompt, and the next may find what it needs.
    bool tried_and_failed = false;
    auto result = recovery::retry_after_recovery<T>(operation, [&] {
        auto outcome = recover_dns_if_needed(app, context);
        tried_and_failed = outcome.failed && !outcome.stopped_before_restore;
        return outcome;
    });
    if (automatic && tried_and_failed) {
        detail::start_cooldown(context);
    }
    return result;
}

}  // namespace veldrix::commands
