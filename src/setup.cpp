#include "setup.h"

#include <functional>
#include <string_view>
#include <thread>

#include "all_command_handlers.h"
#include "app/service_addresses.h"
#include "app_context.h"
#include "auth/url.h"
#include "browser_sign_in.h"
#include "command_dispatcher.h"
#include "common/data_folder.h"
#include "connection_monitor.h"
#include "elevation/leftover_exchange_files.h"
#include "log/log.h"
#include "restore_space.h"
#include "session_file.h"
#include "shell/bridge.h"
#include "shell/shell.h"
#include "shell/shell_log.h"
#include "shell/url_scheme_service.h"
#include "startup_reconcile.h"
#include "state/device_identity.h"
#include "state/leftover_temporary_files.h"
#include "state/state_file.h"
#include "system_access.h"
#include "task_pool.h"
#include "token/credential_store.h"

namespace veldrix {

namespace {

using shell::Shell;

// What set-up builds; it lives until the process ends.
struct Application {
    commands::AppContext context;
    std::shared_ptr<commands::TaskPool> tasks;
    std::unique_ptr<commands::CommandDispatcher> dispatcher;
};

// Opened URLs go to the sign-in only: the page never sees a callback URL.
void handle_sign_in_callbacks(Shell& shell, const Application& application) {
    QObject::connect(
        &shell.url_scheme(), &shell::UrlSchemeService::opened, &shell,
        [&shell, context = application.context, tasks = application.tasks](const QString& urls) {
            commands::handle_deep_link_event(shell, context, *tasks, urls.toStdString());
        });
    for (const QString& text : shell.url_scheme().launch_urls()) {
        if (const auto url = auth::parse_url(text.toStdString())) {
            commands::handle_login_callback(shell, application.context, *application.tasks, *url);
        }
    }
}

}  // namespace

Result<std::shared_ptr<void>, std::string> setup(
    Shell& shell, const Result<std::filesystem::path, std::string>& executable) {
    // The writers of the data files create the folder themselves, so a failure here is ignored.
    const std::filesystem::path data_dir = app_data_dir();
    (void)create_private_folder(data_dir);
    // Before anything of this run writes there: a sign-in callback below may already write.
    state::remove_leftover_temporary_files(data_dir, [](std::string_view name) {
        return name == state::kStateFile || name == state::kDamagedStateFile ||
               name == state::kDeviceIdFile || name == commands::kSessionFileName ||
               name == commands::kRestoreSpaceFile || elevation::is_request_file_name(name);
    });

    auto context = commands::make_app_context(data_dir, app::kApiBaseUrl, app::kSiteBaseUrl,
                                              token::make_platform_credential_store(),
                                              commands::system_access());
    if (!context) {
        return fail(std::move(context.error()));
    }
    auto application = std::make_shared<Application>();
    application->context = std::move(*context);
    application->tasks = std::make_shared<commands::TaskPool>();
    application->dispatcher = std::make_unique<commands::CommandDispatcher>(
        commands::all_command_handlers(), application->context, shell, application->tasks);
    shell.bridge().set_page_commands(application->dispatcher.get());

    handle_sign_in_callbacks(shell, *application);
    // The program's schemes for the current user, off the path to the first paint; a failure is
    // ignored.
    if (executable) {
        shell.url_scheme().register_schemes_in_background(shell.configuration().product_name,
                                                          *executable);
    } else {
        log::debug(shell::kShellLogTarget, "URL scheme not registered: " + executable.error());
    }
    shell.create_tray();

    // Before the monitor starts: the two must not change state.json at the same time.
    commands::reconcile_state(application->context);
    // On a thread of its own for the life of the process, never joined.
    std::thread(commands::run_connection_monitor, std::ref(static_cast<app::AppHandle&>(shell)),
                commands::clone_context(application->context))
        .detach();
    return application;
}

}  // namespace veldrix
