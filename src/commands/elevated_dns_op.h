#pragma once
// The one way the running application changes an adapter's DNS: an elevated copy of its own
// executable applies or restores, on a request file in the data folder. Callers hold dns_lock
// across the call, which blocks until the helper has ended (no time limit: the prompt may stay
// open).

#include <optional>
#include <string>
#include <vector>

#include "app_context.h"
#include "common/result.h"
#include "dns/adapter_dns.h"
#include "elevation/elevation_records.h"

namespace veldrix::commands {

// What connect and disconnect tell the user who declined the elevation prompt.
inline constexpr char kDnsChangeNeedsAdminText[] = "برای تغییر DNS ویندوز، اجازه ادمین لازم است.";

// Why no result came back: the text for the page, whether a helper was started, which may have
// changed the adapter (or may still do so) although its end was never seen, and whether the user
// declined the elevation prompt.
struct ElevatedOpFailure {
    std::string text;
    bool helper_started = false;
    bool declined = false;
};

// A fresh name for a request file in the data folder ("op-<uuid>.json"): two operations never
// share one.
std::string new_request_name();

// The helper's result (also one whose ok is false), or the failure: `refusal_text` for a declined
// prompt, else the text of what kept the helper from running or answering. The request is written
// under `request_name` (a caller that records it beforehand chooses it). A restore runs on the
// room a connect kept in the data folder (restore_space.h) and keeps it again when it did not
// happen.
Result<elevation::ElevationResult, ElevatedOpFailure> run_elevated_dns_op(
    const AppContext& context, elevation::ElevationOp op, std::vector<std::string> servers,
    std::optional<dns::AdapterDns> snapshot, const std::string& refusal_text,
    const std::string& request_name = new_request_name());

}  // namespace veldrix::commands
