#include "state_commands.h"

#include <utility>

#include "common/json.h"
#include "recovery_check.h"
#include "state/state_file.h"

namespace veldrix::commands {

CommandResult app_state_command(const AppContext& context) {
    const auto loaded = state::load_state(context.data_dir);
    if (!loaded) {
        return fail(loaded.error().display_text());
    }
    const auto& state = *loaded;
    json::Value view = json::Value::object();
    // A snapshot kept while not connected only waits for a restore: the page sees no connection.
    const bool on = state.connected;
    view["connected"] = on;
    view["applied_adapter"] =
        on && state.applied ? json::Value(state.applied->friendly_name) : json::Value(nullptr);
    view["servers"] = on ? state.servers : std::vector<std::string>();
    return view;
}

CommandResult take_recovery_notice_command(const AppContext& context) {
    const auto taken = context.recovery_notice->with(
        [](std::optional<std::string>& slot) { return std::exchange(slot, std::nullopt); });
    if (!taken || !*taken) {
        return json::Value(nullptr);
    }
    return recovery_notice_json(**taken);
}

}  // namespace veldrix::commands
