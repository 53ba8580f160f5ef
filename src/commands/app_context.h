#pragma once
// The application context: built once at set-up and handed to every command and task. Copies share
// the token store and its wait, the pending sign-in, the DNS lock, the recovery notice, the
// cool-down mark and the system access; the folder and the base URLs are copied.

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "breakable_mutex.h"
#include "common/result.h"
#include "system_access.h"
#include "token/credential_store.h"

namespace veldrix::commands {

class TokenWait;

// The browser sign-in in progress.
struct PendingLogin {
    std::string state;
    std::string verifier;
};

// Held by blocking worker threads across every change of adapter DNS and every read-change-write
// of state.json, also while an elevation prompt is open.
using DnsLock = std::mutex;

struct AppContext {
    std::filesystem::path data_dir;
    // Absolute http(s) URLs without a path, checked by make_app_context.
    std::string api_base;
    std::string site_base;
    std::shared_ptr<token::CredentialStore> credentials;
    std::shared_ptr<BreakableMutex<std::optional<PendingLogin>>> pending_login;
    std::shared_ptr<DnsLock> dns_lock;
    std::shared_ptr<BreakableMutex<std::optional<std::string>>> recovery_notice;
    std::shared_ptr<BreakableMutex<std::optional<std::chrono::steady_clock::time_point>>>
        recovery_cooldown;
    // Serialises storing a sign-in (token and session.json) with clearing it after a rejected
    // token, so that a rejection never clears a newer sign-in.
    std::shared_ptr<std::mutex> sign_in_lock;
    // The token store as the monitor and the recovery check's status probe read it: never for
    // longer than a few seconds.
    std::shared_ptr<TokenWait> token_wait;
    // The adapter DNS, the elevated helper and the clocks; tests put fakes here.
    std::shared_ptr<const SystemAccess> system;
};

// A fresh context over the given folder, bases, store and system access. Fails with "valid API
// base URL" or "valid site base URL" when a base is no absolute http(s) URL.
Result<AppContext, std::string> make_app_context(
    std::filesystem::path data_dir, std::string api_base, std::string site_base,
    std::shared_ptr<token::CredentialStore> credentials,
    std::shared_ptr<const SystemAccess> system);

// A copy that shares every shared member with `context`.
AppContext clone_context(const AppContext& context);

}  // namespace veldrix::commands
