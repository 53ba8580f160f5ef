#pragma once
// The start-up check of state.json against the adapter: a program that ended while connected may
// find the service's DNS gone (changed by hand, another network). Runs once at set-up, before the
// background monitor starts, so the two never change state.json at the same time.

#include "app_context.h"

namespace veldrix::commands {

// When state.json says connected and the active adapter carries none of its servers, only
// `connected` is cleared and the file saved (a failed save is ignored). An adapter that cannot be
// read leaves the file as it is; a file that says not connected leaves the adapter unread.
void reconcile_state(const AppContext& context);

}  // namespace veldrix::commands
