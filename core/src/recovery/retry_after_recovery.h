#pragma once
// One service call with a recovery step after a network error: the step may bring the connection
// back, and then the call is made once more. Knows nothing of DNS, the cool-down or the page.

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "api/api_error.h"
#include "common/result.h"
#include "recovery/call_error.h"

namespace veldrix::recovery {

// What one recovery check did: `failed` when a restore was needed and did not succeed (then
// `text` is its failure text); otherwise `text` is the notice delivered to the page, or nothing
// when nothing was restored.
struct RecoveryOutcome {
    bool failed = false;
    std::optional<std::string> text;
    // With `failed`: the check stopped before any helper ran or prompt was shown, so nothing was
    // asked of the user.
    bool stopped_before_restore = false;
};

template <class T>
using ServiceOperation = std::function<Result<T, api::ApiError>()>;

// The operation's value, or: a non-network error as it came; after a network error, the failed
// check's text, the second run's value or error when the check delivered a notice, or Offline when
// it restored nothing. The first network error's own text is dropped.
template <class T>
Result<T, CallError> retry_after_recovery(const ServiceOperation<T>& operation,
                                          const std::function<RecoveryOutcome()>& recover) {
    auto first = operation();
    if (first) {
        return std::move(*first);
    }
    if (!first.error().template is<api::ApiError::Network>()) {
        return fail(CallError{std::move(first.error())});
    }
    auto outcome = recover();
    if (outcome.failed) {
        return fail(CallError{CallError::RecoveryFailed{outcome.text.value_or(std::string())}});
    }
    if (!outcome.text) {
        return fail(CallError{CallError::Offline{}});
    }
    auto second = operation();
    if (second) {
        return std::move(*second);
    }
    return fail(CallError{std::move(second.error())});
}

}  // namespace veldrix::recovery
