#pragma once
// A connect's apply that state.json records as under way (state::PendingApply): what it leaves
// once the apply has ended or its run was killed.

#include <optional>
#include <string_view>

#include "app_context.h"
#include "dns/adapter_dns.h"
#include "state/app_state.h"

namespace veldrix::commands {

// Decided by the adapter the apply was for. When it carries one of the apply's servers, the
// apply took effect: the state becomes connected with the recorded snapshot, as the connect
// saves it (a snapshot of another adapter gives way, as when its restore is declined). When it
// carries none, or no longer exists, the record is dropped and the rest stays. When it cannot be
// read, the state is returned as it is. A state without a pending apply is returned unchanged.
state::AppState settle_pending_apply(const AppContext& context, state::AppState state);

// The adapter's own setting as state.json records it: the pending apply's snapshot when that is
// for the adapter (a record an unreadable adapter kept at start-up), else the applied one when
// that is. Nothing when neither is.
std::optional<dns::AdapterDns> snapshot_recorded_for(const state::AppState& state,
                                                     std::string_view guid);

}  // namespace veldrix::commands
