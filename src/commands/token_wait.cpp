#include "token_wait.h"

#include <thread>

namespace veldrix::commands {

std::optional<Result<StoredToken, std::string>> TokenWait::read(const AppContext& context) {
    std::unique_lock lock(shared_->mutex);
    if (!shared_->current || shared_->taken) {
        shared_->current = std::make_shared<Read>();
        shared_->taken = false;
        std::thread([shared = shared_, read = shared_->current, own = clone_context(context)] {
            auto answer = read_stored_token(own);
            {
                std::lock_guard done(shared->mutex);
                read->answer = std::move(answer);
            }
            shared->answered.notify_all();
        }).detach();
    }
    const auto read = shared_->current;
    if (!shared_->answered.wait_for(lock, limit_, [&] { return read->answer.has_value(); })) {
        return std::nullopt;
    }
    if (shared_->current == read) {
        shared_->taken = true;
    }
    return *read->answer;
}

}  // namespace veldrix::commands
