#pragma once
// Runs a piece of work on a new thread with a stack of a chosen size and waits for it. The standard
// library cannot choose a thread's stack size, and building the application configuration needs a
// larger stack than some platforms give a new thread (1 MiB on Windows).

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace veldrix::config {

// The stack and the name of the thread on which start-up builds the application configuration.
inline constexpr std::size_t kConfigurationThreadStackBytes = 8 * 1024 * 1024;
inline constexpr std::string_view kConfigurationThreadName = "create-context";

// Starts `body` on a new thread with at least `stack_bytes` of stack, named `name` (Linux keeps the
// first 15 bytes), and returns once the thread has ended. Fails with the operating system's
// description when the thread cannot be started; `body` then never runs. `body` must not throw.
Status<std::string> run_on_thread_with_stack(std::size_t stack_bytes, std::string_view name,
                                             const std::function<void()>& body);

}  // namespace veldrix::config
