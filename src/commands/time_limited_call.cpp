#include "time_limited_call.h"

namespace veldrix::commands {

CallTimer::CallTimer(std::chrono::milliseconds limit) {
    thread_ = std::thread([this, limit] {
        std::unique_lock lock(mutex_);
        if (!done_changed_.wait_for(lock, limit, [this] { return done_; })) {
            token_->cancel();
        }
    });
}

CallTimer::~CallTimer() {
    {
        std::lock_guard lock(mutex_);
        done_ = true;
    }
    done_changed_.notify_one();
    thread_.join();
}

}  // namespace veldrix::commands
