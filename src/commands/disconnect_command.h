#pragma once
// The page's disconnect command: the adapter's DNS setting from before the service's servers goes
// back through the elevated helper, and state.json is marked disconnected.

#include "command_handlers.h"

namespace veldrix::commands {

// "ذخیره‌شده" is written with a zero-width non-joiner (U+200C).
inline constexpr char kUnusableSnapshotText[] =
    "تنظیمات DNS ذخیره"
    "\xE2\x80\x8C"
    "شده معتبر نیست؛ "
    "برای جلوگیری از تغییر نادرست، عملیات متوقف شد.";

// Besides the stored snapshot, the service's servers are taken off the active adapter whenever it
// still carries one of them (no snapshot stored, an unusable one, or one of another adapter), the
// way the recovery check does: disconnect never reports success while the user's DNS is still the
// service's.
CommandResult disconnect_command(app::AppHandle& app, const AppContext& context);

}  // namespace veldrix::commands
