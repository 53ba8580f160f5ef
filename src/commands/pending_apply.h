#pragma once
// A connect's apply that state.json records as under way (state::PendingApply), and the record of
// another adapter kept in the same place: what they leave once the apply has ended or its run was
// killed.

#include "app_context.h"
#include "state/app_state.h"

namespace veldrix::commands {

// Decided by the adapter the record is for. When it carries none of the record's servers, or no
// longer exists, the record is dropped and the rest stays. When it cannot be read, the state is
// returned as it is. When it carries one, the apply took effect: the state becomes connected with
// the recorded snapshot, as the connect saves it, unless the state is already connected on another
// adapter that is the active one (then the record stays, the other adapter's way back). A snapshot
// of another adapter that gives way moves to the pending place while its adapter still carries a
// known service server. A state without a pending apply is returned unchanged.
state::AppState settle_pending_apply(const AppContext& context, state::AppState state);

}  // namespace veldrix::commands
