#include "run.h"

#include <QApplication>
#include <QDir>
#include <cstdio>
#include <optional>
#include <string>

#include "app_scheme.h"
#include "common/platform.h"
#include "config/app_configuration.h"
#include "config/embedded_page.h"
#include "config/stack_thread.h"
#include "desktop/autostart.h"
#include "desktop/process_exit.h"
#include "desktop/user_folders.h"
#include "log/log.h"
#include "setup.h"
#include "shell.h"
#include "single_instance.h"
#include "url_scheme_service.h"

namespace veldrix::shell {

namespace {

constexpr int kFatalExitCode = 101;

[[noreturn]] void fatal(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    desktop::end_process(kFatalExitCode);
}

config::AppConfiguration build_configuration() {
    std::optional<Result<config::AppConfiguration, std::string>> built;
    auto started = config::run_on_thread_with_stack(
        config::kConfigurationThreadStackBytes, config::kConfigurationThreadName,
        [&built, assets = config::embedded_page_assets()]() mutable {
            built.emplace(config::app_configuration_thread(std::move(assets)));
        });
    if (!started) {
        fatal("unable to create thread with 8MiB stack: " + started.error());
    }
    if (!built || !*built) {
        fatal("the application context failed while it was being created: " +
              (built ? built->error() : std::string("the thread ended without a result")));
    }
    return std::move(built->value());
}

std::filesystem::path log_file(const config::AppConfiguration& configuration) {
    auto folder = desktop::app_local_dir(configuration.identifier);
    return folder ? *folder / "logs" / platform::path_from_utf8(configuration.product_name + ".log")
                  : std::filesystem::path();
}

Result<desktop::Autostart, std::string> autostart_service(
    const config::AppConfiguration& configuration,
    const Result<std::filesystem::path, std::string>& executable) {
    if (!executable) {
        return fail("start at logon: " + executable.error());
    }
    auto location = desktop::Autostart::default_location();
    if (!location) {
        return fail("start at logon: " + location.error());
    }
    return desktop::Autostart(configuration.product_name, *executable, *location);
}

}  // namespace

void run(const std::vector<std::string>& command_line) {
    // The page's scheme must be known before the application object exists.
    register_app_scheme();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);

    const config::AppConfiguration configuration = build_configuration();
    if (!configuration.window(config::kMainWindowLabel)) {
        fatal("error while running Veldrix: the configuration has no window \"main\"");
    }

    // The toolkit and its web engine get the program's name alone: they would take options such as
    // -platformpluginpath from the rest, and a link's text ends up there. Their settings come from
    // the environment.
    std::string program_name = command_line.front();
    int toolkit_argc = 1;
    char* toolkit_argv[] = {program_name.data(), nullptr};
    QApplication application(toolkit_argc, toolkit_argv);
    application.setApplicationName(QString::fromStdString(configuration.product_name));
    application.setQuitOnLastWindowClosed(false);
    QStringList arguments;
    for (const std::string& argument : command_line) {
        arguments.append(QString::fromStdString(argument));
    }

    // The services, in their order: the single-instance guard acts before any other has started,
    // so a later start hands its command line over and ends here.
    const QString identifier = QString::fromStdString(configuration.identifier);
    SingleInstance guard(instance_channel_name(identifier), instance_lock_file(identifier));
    QString guard_error;
    switch (guard.claim({arguments, QDir::currentPath()}, guard_error)) {
        case SingleInstance::Outcome::HandedOver:
            desktop::end_process(0);
        case SingleInstance::Outcome::Failed:
            fatal("error while running Veldrix: " + guard_error.toStdString());
        case SingleInstance::Outcome::Listening:
            break;
    }
    UrlSchemeService url_scheme(configuration.desktop_url_schemes(), arguments);
    const auto executable = platform::current_executable();
    auto autostart = autostart_service(configuration, executable);
    if (const auto file = log_file(configuration); !file.empty()) {
        log::start(file);
    }

    Shell shell(configuration, url_scheme, std::move(autostart));
    QObject::connect(&guard, &SingleInstance::second_instance, &shell,
                     &Shell::handle_second_instance);
    auto set_up = setup(shell, executable);
    if (!set_up) {
        fatal("error while running Veldrix: " + set_up.error());
    }
    application.exec();
    // Workers may be blocked on a prompt or a request: nothing is torn down or waited for.
    desktop::end_process(0);
}

}  // namespace veldrix::shell
