#include "known_servers.h"

#include <algorithm>
#include <mutex>

#include "app/service_addresses.h"
#include "common/text.h"
#include "dns/ip_address.h"
#include "state/state_file.h"

namespace veldrix::commands {

std::vector<std::string> known_dns_servers(const state::AppState& state) {
    std::vector<std::string> known = state.servers;
    known.insert(known.end(), state.known_servers.begin(), state.known_servers.end());
    if (state.pending_apply) {
        const auto& servers = state.pending_apply->servers;
        known.insert(known.end(), servers.begin(), servers.end());
    }
    for (const auto& record : state.other_adapters) {
        known.insert(known.end(), record.servers.begin(), record.servers.end());
    }
    known.insert(known.end(), std::begin(app::kBuiltinServiceServers),
                 std::end(app::kBuiltinServiceServers));
    std::sort(known.begin(), known.end());
    known.erase(std::unique(known.begin(), known.end()), known.end());
    return known;
}

std::vector<std::string> collect_ip_servers(const std::optional<std::string>& primary,
                                            const std::optional<std::string>& secondary) {
    std::vector<std::string> servers;
    for (const auto* server : {&primary, &secondary}) {
        if (*server && dns::is_ip_address(text::trim(**server))) {
            servers.push_back(**server);
        }
    }
    return servers;
}

void append_missing(std::vector<std::string>& known, const std::vector<std::string>& servers) {
    for (const auto& server : servers) {
        if (std::find(known.begin(), known.end(), server) == known.end()) {
            known.push_back(server);
        }
    }
}

void remember_known_servers(const AppContext& context, const std::vector<std::string>& servers) {
    if (servers.empty()) {
        return;
    }
    std::lock_guard lock(*context.dns_lock);
    auto state = state::load_state(context.data_dir);
    if (!state) {
        // Nothing is saved over a file that could not be read.
        return;
    }
    const auto before = state->known_servers.size();
    append_missing(state->known_servers, servers);
    if (state->known_servers.size() != before) {
        (void)state::save_state(context.data_dir, *state);
    }
}

}  // namespace veldrix::commands
