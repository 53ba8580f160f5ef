#pragma once
// A connect's apply that state.json records as under way (state::PendingApply): what it leaves
// once the apply has ended or its run was killed.

#include "app_context.h"
#include "state/app_state.h"

namespace veldrix::commands {

// Decided by the adapter the record is for. When it carries none of the record's servers, or no
// longer exists, the record is dropped and the rest stays. When it cannot be read, the state is
// returned as it is. When it carries one, the apply took effect: the state becomes connected with
// the recorded snapshot, as the connect saves it, and the adapter connected before keeps its record
// among the other adapters' while it may still carry a known service server; but a state connected
// on another adapter that is the active one stays so, and the record joins the other adapters'. A
// state.json of an earlier version kept another adapter's record in the same place: it is read the
// same way. A state without a pending apply is returned unchanged; other adapters' records are
// never dropped.
state::AppState settle_pending_apply(const AppContext& context, state::AppState state);

}  // namespace veldrix::commands
