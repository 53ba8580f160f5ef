#pragma once
// The browser sign-in: the page's begin and cancel commands, the
// "veldrix://auth?code=...&state=..." callback that the site sends the browser on to, and the code
// exchange that stores the token and the user. The outcome reaches the page as "auth-success" (the
// user) or "auth-error" (a text). Nothing of the sign-in (state, verifier, code, token) is logged
// or written anywhere but the token store.

#include <string>
#include <string_view>

#include "app/app_handle.h"
#include "app_context.h"
#include "auth/url.h"
#include "command_handlers.h"
#include "task_pool.h"

namespace veldrix::commands {

inline constexpr char kInvalidSignInText[] = "درخواست ورود معتبر نیست";
inline constexpr char kBrowserNotOpenedText[] = "باز کردن مرورگر ممکن نشد. دوباره تلاش کنید.";

// A fresh PKCE verifier and state become the one pending sign-in (replacing an earlier one), then
// the site's sign-in page opens in the default browser.
CommandResult begin_browser_login(const AppContext& context);

// Forgets the pending sign-in.
CommandResult cancel_browser_login(const AppContext& context);

// The opened-URL event of a later start: the JSON text of an array of URL texts. Anything else is
// ignored; each URL goes to handle_login_callback in order. GUI thread.
void handle_deep_link_event(app::AppHandle& app, const AppContext& context, TaskPool& tasks,
                            std::string_view payload);

// One callback URL (opened later or given at launch). Accepted only when its state equals the
// pending one, exactly: then the window comes forward, the pending sign-in is cleared and the code
// exchange starts on the pool. Otherwise "auth-error". GUI thread.
void handle_login_callback(app::AppHandle& app, const AppContext& context, TaskPool& tasks,
                           const auth::Url& url);

// Trades the code and verifier for the token and the user, stores both and emits "auth-success";
// any failure emits "auth-error" with its text. Runs on a worker.
void exchange_auth_code(app::AppHandle& app, const AppContext& context, const std::string& code,
                        const std::string& verifier);

}  // namespace veldrix::commands
