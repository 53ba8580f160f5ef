#pragma once
// The DNS recovery check after a network error: when the active adapter still uses one of the
// service's resolvers, the previous DNS goes back through the elevated helper and the page is told.

#include <optional>
#include <string>

#include "app/app_handle.h"
#include "app_context.h"
#include "recovery/retry_after_recovery.h"

namespace veldrix::commands {

using recovery::RecoveryOutcome;

RecoveryOutcome recover_dns_if_needed(app::AppHandle& app, const AppContext& context);

// The RecoveryNotice record as the page receives it: {"message": text}.
json::Value recovery_notice_json(const std::string& text);

// Keeps the notice for take_recovery_notice (unless that lock is broken) and emits
// "connection-recovered" with it.
void notify_recovered(app::AppHandle& app, const AppContext& context, const std::string& text);

// The helper's error text, or the general failure text when it gave none.
std::string restore_failure_text(const std::optional<std::string>& error);

}  // namespace veldrix::commands
