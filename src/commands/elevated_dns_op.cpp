#include "elevated_dns_op.h"

#include <utility>

#include "common/platform.h"
#include "common/uuid.h"
#include "elevation/elevation_client.h"
#include "elevation/helper_run_lock.h"
#include "restore_space.h"
#include "state/state_error.h"

namespace veldrix::commands {

namespace {

constexpr char kRestoreNoSpaceText[] =
    "دیسک پر است و DNS قبلی بازگردانده نشد. کمی فضا آزاد کنید و دوباره تلاش کنید.";

ElevatedOpFailure not_started(std::string text) {
    return {std::move(text), false};
}

// Past a declined prompt, only a failed start says for sure that no helper runs: a failed wait,
// or anything else the launcher reports, may come after the helper changed the adapter.
bool helper_started(const dns::DnsError& error) {
    return !(error.kind == dns::DnsError::Kind::Win32 &&
             error.message == elevation::kHelperStartFailedText);
}

Result<elevation::ElevationResult, ElevatedOpFailure> run_helper(
    const AppContext& context, elevation::ElevationOp op, std::vector<std::string> servers,
    std::optional<dns::AdapterDns> snapshot, const std::string& refusal_text,
    const std::string& request_name) {
    // The helper only opens its lock: whatever blocks the lock's name is for the program to clear.
    if (auto lock_file = elevation::HelperRunLock::make_file(context.data_dir); !lock_file) {
        return fail(not_started(state::StateError{std::move(lock_file).error()}.display_text()));
    }
    const auto request = elevation::build_elevation_request(
        context.data_dir, op, std::move(servers), std::move(snapshot));
    const auto request_path = context.data_dir / platform::path_from_utf8(request_name);
    const auto sha256 = elevation::write_elevation_request(request_path, request);
    if (!sha256) {
        const bool restore_without_room = op == elevation::ElevationOp::Restore &&
                                          sha256.error().kind == dns::DnsError::Kind::NoSpace;
        return fail(not_started(restore_without_room ? std::string(kRestoreNoSpaceText)
                                                     : dns::display_text(sha256.error())));
    }
    auto executable = context.system->executable();
    if (!executable) {
        return fail(not_started(std::move(executable.error())));
    }
    auto result = elevation::run_elevated(*executable, request_path, request, *sha256,
                                          context.system->helper_launcher);
    if (!result) {
        if (result.error().kind == dns::DnsError::Kind::AccessDenied) {
            return fail(ElevatedOpFailure{refusal_text, false, true});
        }
        return fail(
            ElevatedOpFailure{dns::display_text(result.error()), helper_started(result.error())});
    }
    return std::move(*result);
}

}  // namespace

std::string new_request_name() {
    return "op-" + uuid_v4() + ".json";
}

Result<elevation::ElevationResult, ElevatedOpFailure> run_elevated_dns_op(
    const AppContext& context, elevation::ElevationOp op, std::vector<std::string> servers,
    std::optional<dns::AdapterDns> snapshot, const std::string& refusal_text,
    const std::string& request_name) {
    if (op != elevation::ElevationOp::Restore) {
        return run_helper(context, op, std::move(servers), std::move(snapshot), refusal_text,
                          request_name);
    }
    // The way back must not depend on free space now: the room a connect kept goes to the
    // request, the helper's result and the caller's save of state.json.
    release_restore_space(context.data_dir);
    auto restored = run_helper(context, op, std::move(servers), std::move(snapshot), refusal_text,
                               request_name);
    // A restore that did not happen leaves the setting recorded for another try, which needs the
    // room again, though not while a helper whose end was not seen may still write its result.
    // After one that worked the caller's save comes first, and the next connect keeps the room.
    if (restored ? !restored->ok : !restored.error().helper_started) {
        (void)ensure_restore_space(context.data_dir);
    }
    return restored;
}

}  // namespace veldrix::commands
