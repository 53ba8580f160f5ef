#include "app_context.h"

#include "auth/url.h"
#include "token_wait.h"

namespace veldrix::commands {

namespace {

bool is_base_url(const std::string& text) {
    const auto url = auth::parse_url(text);
    return url && (url->scheme == "https" || url->scheme == "http") && url->host &&
           !url->host->empty() && !url->query;
}

}  // namespace

Result<AppContext, std::string> make_app_context(
    std::filesystem::path data_dir, std::string api_base, std::string site_base,
    std::shared_ptr<token::CredentialStore> credentials,
    std::shared_ptr<const SystemAccess> system) {
    if (!is_base_url(api_base)) {
        return fail(std::string("valid API base URL"));
    }
    if (!is_base_url(site_base)) {
        return fail(std::string("valid site base URL"));
    }
    AppContext context;
    context.data_dir = std::move(data_dir);
    context.api_base = std::move(api_base);
    context.site_base = std::move(site_base);
    context.credentials = std::move(credentials);
    context.pending_login = std::make_shared<BreakableMutex<std::optional<PendingLogin>>>();
    context.dns_lock = std::make_shared<DnsLock>();
    context.recovery_notice = std::make_shared<BreakableMutex<std::optional<std::string>>>();
    context.recovery_cooldown =
        std::make_shared<BreakableMutex<std::optional<std::chrono::steady_clock::time_point>>>();
    context.sign_in_lock = std::make_shared<std::mutex>();
    context.token_wait = std::make_shared<TokenWait>(kTokenWaitLimit);
    context.system = std::move(system);
    return context;
}

AppContext clone_context(const AppContext& context) {
    return context;
}

}  // namespace veldrix::commands
