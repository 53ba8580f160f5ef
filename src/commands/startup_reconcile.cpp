#include "startup_reconcile.h"

#include "dns/dns_control.h"
#include "state/state_file.h"

namespace veldrix::commands {

void reconcile_state(const AppContext& context) {
    state::AppState state = state::load_state(context.data_dir);
    if (!state.connected) {
        return;
    }
    const auto backend = context.system->dns_backend();
    const auto applied = dns::dns_applied(*backend, state.servers);
    if (!applied || *applied) {
        return;
    }
    state.connected = false;
    (void)state::save_state(context.data_dir, state);
}

}  // namespace veldrix::commands
