#include "startup_reconcile.h"

#include "dns/dns_control.h"
#include "elevation/helper_run_lock.h"
#include "elevation/leftover_exchange_files.h"
#include "known_servers.h"
#include "log/log.h"
#include "pending_apply.h"
#include "previous_setting.h"
#include "state/state_file.h"

namespace veldrix::commands {

namespace {

// What the helpers of killed runs reported and nobody read joins state.json before their files go.
// Their snapshot is what the helper found on the adapter it changed; a record for the same adapter
// gives way only to a fresher setting of the user's own, as the connect decides.
void take_in_leftovers(const AppContext& context, state::AppState& state) {
    const auto loaded = state;
    for (auto& apply : elevation::read_leftover_applies(context.data_dir)) {
        const auto recorded = recorded_setting(state, apply.snapshot.guid);
        auto snapshot =
            recorded ? setting_before_apply(*recorded, apply.snapshot, known_dns_servers(state))
                     : apply.snapshot;
        // A result without its request does not tell the servers: any of the service's counts.
        auto servers = apply.servers.empty() ? known_dns_servers(state) : std::move(apply.servers);
        state.pending_apply = state::PendingApply{std::move(snapshot), std::move(servers)};
    }
    if (state == loaded || state::save_state(context.data_dir, state)) {
        elevation::remove_leftover_exchange_files(context.data_dir);
    }
}

}  // namespace

void reconcile_state(const AppContext& context) {
    // A helper that outlived a killed run may still change its adapter and report it: all it may
    // need stays for a start after its end. Held to the end otherwise, so that a helper that starts
    // meanwhile waits and then finds its request gone.
    using elevation::HelperRunLock;
    const auto lock_file = HelperRunLock::make_file(context.data_dir);
    const auto helper_lock = HelperRunLock::take(context.data_dir, HelperRunLock::Wait::No);
    if (!helper_lock) {
        if (helper_lock.error().held_elsewhere) {
            log::info(log::commands_target, "a DNS helper still runs: its record and files stay");
            return;
        }
        // A lock nobody can take keeps every helper from acting, so none runs now.
        log::warn(
            log::commands_target,
            "the DNS helper's lock: " + (lock_file ? helper_lock.error().text : lock_file.error()));
    }
    auto loaded = state::load_state(context.data_dir);
    if (!loaded) {
        // Nothing is saved over a file that could not be read.
        return;
    }
    state::AppState state = std::move(*loaded);
    take_in_leftovers(context, state);
    const auto before_settling = state;
    state = settle_pending_apply(context, std::move(state));
    if (state.connected) {
        const auto backend = context.system->dns_backend();
        const auto applied = dns::dns_applied(*backend, state.servers);
        if (applied && !*applied) {
            state.connected = false;
        }
    }
    if (state != before_settling) {
        (void)state::save_state(context.data_dir, state);
    }
}

}  // namespace veldrix::commands
