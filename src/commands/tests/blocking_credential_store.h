#pragma once
// A token store that holds every call until the test releases it, as a locked keyring holds each
// read while its unlock prompt stays open.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "token/credential_store.h"

namespace veldrix::commands::testing {

class BlockingCredentialStore final : public token::CredentialStore {
public:
    explicit BlockingCredentialStore(std::optional<std::string> token) : token_(std::move(token)) {}

    Result<std::optional<std::string>, token::StoreError> get() override {
        const auto lock = held();
        return token_;
    }
    Status<token::StoreError> set(std::string_view token) override {
        const auto lock = held();
        token_ = std::string(token);
        return {};
    }
    Status<token::StoreError> remove() override {
        const auto lock = held();
        token_.reset();
        return {};
    }

    // The calls held so far, and from now on none.
    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    // The calls that reached the store, answered or held.
    int calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    void wait_for_calls(int count) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return calls_ >= count; });
    }

private:
    // Counts the call and holds it until the store is released.
    std::unique_lock<std::mutex> held() {
        std::unique_lock lock(mutex_);
        ++calls_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return released_; });
        return lock;
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<std::string> token_;
    bool released_ = false;
    int calls_ = 0;
};

// Whether `call` returns while the store holds its calls. A call that waits on the store is given
// up on after a bound far beyond any call that does not, and the store released so that it ends.
inline bool returns_while_held(BlockingCredentialStore& store, const std::function<void()>& call) {
    std::mutex mutex;
    std::condition_variable done_changed;
    bool done = false;
    std::thread runner([&] {
        call();
        std::lock_guard lock(mutex);
        done = true;
        done_changed.notify_all();
    });
    bool returned = false;
    {
        std::unique_lock lock(mutex);
        returned = done_changed.wait_for(lock, std::chrono::seconds(60), [&] { return done; });
    }
    if (!returned) {
        store.release();
    }
    runner.join();
    return returned;
}

}  // namespace veldrix::commands::testing
