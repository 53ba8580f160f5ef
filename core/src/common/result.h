#pragma once
// Errors are values: every fallible operation returns Result<T, E>. g++ 12 has no std::expected.

#include <type_traits>
#include <utility>
#include <variant>

namespace veldrix {

// Success without a value: `return {};` or `return ok();`.
struct Unit {
    friend bool operator==(Unit, Unit) = default;
};
inline Unit ok() {
    return {};
}

template <class E>
struct Failure {
    E error;
};

// `return fail(SomeError::Io);` converts into any Result<T, SomeError>.
template <class E>
Failure<std::decay_t<E>> fail(E&& error) {
    return {std::forward<E>(error)};
}

template <class T, class E>
class [[nodiscard]] Result {
public:
    using value_type = T;
    using error_type = E;

    Result() requires std::is_same_v<T, Unit> : state_(std::in_place_index<0>) {}

    template <class U = T, std::enable_if_t<std::is_constructible_v<T, U&&> &&
                                                !std::is_same_v<std::decay_t<U>, Result>,
                                            int> = 0>
    Result(U&& value) : state_(std::in_place_index<0>, std::forward<U>(value)) {}
    template <class G>
    Result(Failure<G> failure) : state_(std::in_place_index<1>, std::move(failure.error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    E& error() & { return std::get<1>(state_); }
    const E& error() const& { return std::get<1>(state_); }
    E&& error() && { return std::get<1>(std::move(state_)); }

    template <class U>
    T value_or(U&& fallback) const& {
        return ok() ? value() : static_cast<T>(std::forward<U>(fallback));
    }

private:
    std::variant<T, E> state_;
};

template <class E>
using Status = Result<Unit, E>;

}  // namespace veldrix
