#pragma once
// The service's resolvers as the client knows them: what connect applied, what the service has
// announced (kept in state.json's known_servers, which only grows) and the two built-in ones.
// Texts are compared byte for byte.

#include <optional>
#include <string>
#include <vector>

#include "app_context.h"
#include "state/app_state.h"

namespace veldrix::commands {

// The state's servers, known_servers and the servers of its records with the built-in resolvers,
// sorted byte-wise, each once.
std::vector<std::string> known_dns_servers(const state::AppState& state);

// primary, then secondary, each kept as given when its trimmed text is an IP address.
std::vector<std::string> collect_ip_servers(const std::optional<std::string>& primary,
                                            const std::optional<std::string>& secondary);

// Appends the servers that known_servers lacks, under dns_lock; state.json is written only when
// something was appended, never when it could not be read, and a failed write is ignored. An empty
// list takes no lock.
void remember_known_servers(const AppContext& context, const std::vector<std::string>& servers);

// Appends each server that `known` lacks, in order.
void append_missing(std::vector<std::string>& known, const std::vector<std::string>& servers);

}  // namespace veldrix::commands
