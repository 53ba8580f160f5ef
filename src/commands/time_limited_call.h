#pragma once
// A service call abandoned when it takes longer than a limit of its own, in whatever phase it is:
// connecting, waiting for the answer or reading its body. The transport's own deadline cannot
// tell a body cut off by it from a complete one, so the limit is kept here and the request is
// cancelled when it passes.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "api/api_error.h"
#include "api/http_client.h"
#include "common/result.h"

namespace veldrix::commands {

// Cancels its token once the limit has passed, unless it is destroyed first.
class CallTimer {
public:
    explicit CallTimer(std::chrono::milliseconds limit);
    ~CallTimer();
    CallTimer(const CallTimer&) = delete;
    CallTimer& operator=(const CallTimer&) = delete;

    const std::shared_ptr<api::CancelToken>& token() const { return token_; }

private:
    std::shared_ptr<api::CancelToken> token_ = std::make_shared<api::CancelToken>();
    std::mutex mutex_;
    std::condition_variable done_changed_;
    bool done_ = false;
    std::thread thread_;
};

// The call's outcome, or a network error with an empty text when the limit passed first. An answer
// that arrived is kept even when the limit passed as it arrived: only a request that failed to
// reach the service counts as timed out.
template <class T>
Result<T, api::ApiError> call_within(
    std::chrono::milliseconds limit,
    const std::function<Result<T, api::ApiError>(const api::RequestOptions&)>& call) {
    CallTimer timer(limit);
    api::RequestOptions options;
    options.cancel = timer.token();
    auto outcome = call(options);
    if (!outcome && outcome.error().template is<api::ApiError::Network>() &&
        timer.token()->cancelled()) {
        return fail(api::ApiError{api::ApiError::Network{}});
    }
    return outcome;
}

}  // namespace veldrix::commands
