#pragma once
// Which setting is an adapter's previous one, the setting a restore puts back. state.json records
// it (adapter_records.h), but a record counts only while its adapter still
// carries one of the service's resolvers: once it carries none, the adapter's current setting is
// the user's own, and an older record must never overwrite it. Every path that records, keeps or
// restores a setting asks here.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "active_adapter_dns.h"
#include "app_context.h"
#include "dns/adapter_dns.h"
#include "state/app_state.h"

namespace veldrix::commands {

// What an adapter, looked up by its GUID, carries now. One that no longer exists carries nothing.
enum class AdapterCarries { ServiceServer, NoServiceServer, Unknown };

AdapterCarries adapter_carries(const AppContext& context, std::string_view guid,
                               const std::vector<std::string>& known);

// The snapshot of the record state.json holds for the adapter (record_of), whether or not it
// still counts.
std::optional<dns::AdapterDns> recorded_setting(const state::AppState& state,
                                                std::string_view guid);

// The recorded setting while it counts: only when the adapter's current servers hold a known
// service server. Nothing otherwise: the current setting is then the user's own.
std::optional<dns::AdapterDns> previous_setting(const state::AppState& state, std::string_view guid,
                                                const std::vector<std::string>& current,
                                                const std::vector<std::string>& known);

// What a restore of the active adapter puts back: its previous setting, else its current servers
// without the service's.
dns::AdapterDns restore_plan(const state::AppState& state, const ActiveAdapterDns& active,
                             const std::vector<std::string>& known);

// Whether the active adapter has a previous setting that counts: it carries a known service server
// over a setting state.json records for it, connected or not. An outage must then put that setting
// back, signed in or not. A state without records leaves the adapter unread.
bool active_adapter_has_previous_setting(const AppContext& context, const state::AppState& state);

// Of the setting recorded before an apply and the one its helper found on the adapter right
// before its change, the user's latest: the helper's, unless it names another adapter, is absent
// (automatic, or exactly the service's servers) or holds a known service server, as it does when
// the adapter already carried them and the record is the only way back.
dns::AdapterDns setting_before_apply(const dns::AdapterDns& recorded,
                                     const std::optional<dns::AdapterDns>& found_by_helper,
                                     const std::vector<std::string>& known);

}  // namespace veldrix::commands
