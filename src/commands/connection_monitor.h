#pragma once
// The background watch of the connection while the program runs: every 60 seconds the status of
// the signed-in user, and the page told when the sign-in expired ("session-expired"), the public
// address changed ("ip-changed", with a desktop notification) or the active adapter is no longer
// the one carrying the service's DNS ("adapter-changed"). Its status call is an automatic caller
// of call_with_recovery, so a network failure may run the DNS recovery check. While no one is
// signed in and state.json says connected, or the active adapter carries the service's servers
// over a setting it records, the service's ping (which needs no sign-in) takes its place, so that
// an outage still puts the previous DNS back. So it does while the token store keeps the token
// back (a locked keyring waiting on its unlock prompt).

#include <chrono>
#include <optional>
#include <string>

#include "app/app_handle.h"
#include "app_context.h"

namespace veldrix::commands {

inline constexpr std::chrono::seconds kMonitorPeriod{60};

inline constexpr char kIpChangedTitle[] = "Veldrix";
inline constexpr char kIpChangedBody[] = "IP شما تغییر کرده است. برای ادامه، دوباره وصل شوید.";

// One check at a time, with what the checks remember between them.
class ConnectionMonitor {
public:
    ConnectionMonitor(app::AppHandle& app, AppContext context)
        : app_(app), context_(std::move(context)) {}

    void check();

private:
    // The signed-in user's status and the rules on it; false when no one is signed in.
    bool check_signed_in(const AppContext& context);
    void watch_without_sign_in(const AppContext& context);
    void apply_address_rule(const std::string& client_ip, bool reportable);
    void apply_adapter_rule(const AppContext& context);

    app::AppHandle& app_;
    AppContext context_;
    // client_ip of the last successful status.
    std::optional<std::string> last_client_ip_;
    // "adapter-changed" was emitted for the change still in place.
    bool adapter_change_reported_ = false;
};

// Never returns: the first check at once, then one per 60 seconds on a fixed grid from the start.
// A check that overruns due times is followed at once by the checks that fell due, until the grid
// is caught up; the grid never shifts. Sleeps through the context's system clock. Set-up starts it
// on a thread of its own after the start-up reconcile.
[[noreturn]] void run_connection_monitor(app::AppHandle& app, AppContext context);

}  // namespace veldrix::commands
