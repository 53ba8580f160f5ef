#pragma once
// The start-up check of state.json against the adapter: a program that ended while connected may
// find the service's DNS gone (changed by hand, another network), and one killed during a connect
// or a disconnect leaves files and a state to finish. Runs once at set-up, before the
// background monitor starts, so the two never change state.json at the same time.

#include "app_context.h"

namespace veldrix::commands {

// What stands at the name of the helpers' run lock and cannot be that lock is moved aside first
// (HelperRunLock::make_file).
// Nothing at all while a helper holds the data folder's run lock (HelperRunLock): it may still
// change an adapter and report it. Otherwise the lock is held to the end. First what killed runs
// left: the result of the request of a connect recorded as under way joins its record, then every
// leftover request and result file is removed (other results unread, each with a log line); the
// connect is settled by its adapter (settle_pending_apply). Then, when state.json says connected
// and the active adapter carries none of its servers, only `connected` is cleared. Failed saves
// are ignored (leftovers stay when what they tell could not be saved). An adapter that cannot be
// read leaves the file as it is; a file that says not connected leaves the active adapter unread.
void reconcile_state(const AppContext& context);

}  // namespace veldrix::commands
