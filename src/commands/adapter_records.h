#pragma once
// Where state.json keeps each adapter's record (the setting a restore puts back): `applied` for the
// connected adapter, `pending_apply` for the connect under way, `other_adapters` for every other
// adapter still left on the service's servers. Each adapter has a place of its own, so that
// nothing done for one adapter drops or rewrites another's. Only the connected adapter may also
// stand among the others (a connect killed on it, then one elsewhere): record_of says which counts.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "state/app_state.h"

namespace veldrix::commands {

// The adapters state.json holds a record of, each once: the connected one first, then the one of
// the connect under way, then the others in their order.
std::vector<std::string> recorded_adapters(const state::AppState& state);

// The adapter's record, whether or not it still counts (previous_setting.h): the connect under
// way's, else another adapter's, else the connected one's with the servers applied (the known
// service servers when none are recorded).
std::optional<state::PendingApply> record_of(const state::AppState& state, std::string_view guid);

// The record becomes the connect under way's. One left under way on another adapter (a killed
// run, a helper never awaited) joins the other adapters' records; the adapter's own place there
// gives way.
void put_under_way(state::AppState& state, state::PendingApply record);

// The record joins the other adapters', in place of one the adapter had there; a request it named
// is no longer the connect under way's.
void keep_other_adapter(state::AppState& state, state::PendingApply record);

// state.json without the adapter's records: what is left once the adapter is back on its own
// setting. Dropping the applied one ends the connection.
void forget_adapter(state::AppState& state, std::string_view guid);

// state.json no longer says connected; the connected adapter's record, if any, joins the other
// adapters'.
void end_connection(state::AppState& state);

}  // namespace veldrix::commands
