#include "call_with_recovery.h"

namespace veldrix::commands::detail {

std::optional<std::chrono::steady_clock::time_point> cooldown_mark(const AppContext& context) {
    auto mark = context.recovery_cooldown->with([](const auto& value) { return value; });
    return mark ? *mark : std::nullopt;
}

void clear_cooldown(const AppContext& context) {
    context.recovery_cooldown->with([](auto& value) { value.reset(); });
}

// From the end of the failed check, not from the start of the call.
void start_cooldown(const AppContext& context) {
    const auto until = context.system->monotonic_now() + kRecoveryCooldown;
    context.recovery_cooldown->with([until](auto& value) { value = until; });
}

}  // namespace veldrix::commands::detail
