#pragma once
// A mutex over a value that breaks for good when a holder leaves by an exception, so that later
// users can tell a value left half-changed from a sound one. A broken mutex never aborts the
// program: each user decides what to do without the value.

#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

namespace veldrix::commands {

template <class T>
class BreakableMutex {
public:
    BreakableMutex() = default;
    explicit BreakableMutex(T value) : value_(std::move(value)) {}
    BreakableMutex(const BreakableMutex&) = delete;
    BreakableMutex& operator=(const BreakableMutex&) = delete;

    // Runs `use` on the value under the lock. Gives what `use` returns (true for a `use` that
    // returns nothing), or nothing (false) when the mutex is broken and `use` did not run. A `use`
    // that throws breaks the mutex and the exception goes on.
    template <class F>
    auto with(F&& use) {
        using R = std::invoke_result_t<F, T&>;
        std::lock_guard lock(mutex_);
        if constexpr (std::is_void_v<R>) {
            if (broken_) {
                return false;
            }
            run(std::forward<F>(use));
            return true;
        } else {
            if (broken_) {
                return std::optional<R>();
            }
            return std::optional<R>(run(std::forward<F>(use)));
        }
    }

    bool broken() const {
        std::lock_guard lock(mutex_);
        return broken_;
    }

private:
    template <class F>
    decltype(auto) run(F&& use) {
        try {
            return std::forward<F>(use)(value_);
        } catch (...) {
            broken_ = true;
            throw;
        }
    }

    mutable std::mutex mutex_;
    bool broken_ = false;
    T value_{};
};

}  // namespace veldrix::commands
