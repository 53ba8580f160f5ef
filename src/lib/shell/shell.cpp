#include "shell.h"

#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include "app_page.h"
#include "app_scheme.h"
#include "bridge.h"
#include "desktop/user_folders.h"
#include "drag_region.h"
#include "main_window.h"
#include "shell_operations.h"
#include "single_instance.h"
#include "tray.h"
#include "url_scheme_service.h"
#include "zoom_lock.h"

namespace veldrix::shell {

namespace {

constexpr char kProfileName[] = "veldrix";

// A named profile keeps the page's local storage across restarts, in the application's own folder.
QWebEngineProfile* create_profile(const config::AppConfiguration& configuration,
                                  const config::AssetTable& assets, QObject* parent) {
    auto* profile = new QWebEngineProfile(kProfileName, parent);
    if (auto folder = desktop::app_local_dir(configuration.identifier)) {
        profile->setPersistentStoragePath(QString::fromStdString((*folder / "webview").string()));
    }
    profile->installUrlSchemeHandler(kAppScheme, new AppSchemeHandler(assets, profile));
    return profile;
}

}  // namespace

Shell::Shell(const config::AppConfiguration& configuration, UrlSchemeService& url_scheme,
             Result<desktop::Autostart, std::string> autostart, QObject* parent)
    : QObject(parent), configuration_(configuration), url_scheme_(url_scheme) {
    const config::WindowConfig* settings = configuration_.window(config::kMainWindowLabel);
    profile_ = create_profile(configuration_, *configuration_.assets, this);

    auto* view = new QWebEngineView;
    page_ = new AppPage(
        profile_, [this](const QUrl& url) { operations_->open_externally(url.toString()); }, view);
    view->setPage(page_);
    window_ = std::make_unique<MainWindow>(*settings, view);
    new DragRegion(view);
    if (!settings->zoom_hotkeys_enabled) {
        new ZoomLock(view);
    }

    operations_ = std::make_unique<ShellOperations>(configuration_, *window_, listeners_,
                                                    std::move(autostart));
    bridge_ = new Bridge(*operations_, listeners_, *page_, this);
    auto* channel = new QWebChannel(page_);
    channel->registerObject("bridge", bridge_);
    page_->setWebChannel(channel);

    connect(window_.get(), &MainWindow::focused, this,
            [this] { bridge_->emit_to_page("window-focused", nullptr); });

    page_->load(app_url(QString::fromStdString(settings->url)));
    if (settings->visible) {
        window_->show();
        if (settings->focus) {
            window_->activateWindow();
        }
    }
}

Shell::~Shell() = default;

void Shell::emit_event(std::string name, json::Value payload) {
    QMetaObject::invokeMethod(
        bridge_,
        [bridge = bridge_, name = QString::fromStdString(name), payload = std::move(payload)] {
            bridge->emit_to_page(name, payload);
        },
        Qt::AutoConnection);
}

void Shell::show_main_window() {
    QMetaObject::invokeMethod(
        window_.get(), [window = window_.get()] { window->bring_forward(); }, Qt::AutoConnection);
}

void Shell::show_notification(std::string title, std::string body) {
    QMetaObject::invokeMethod(
        this,
        [this, title = QString::fromStdString(title), body = QString::fromStdString(body)] {
            if (tray_) {
                tray_->show_message(title, body);
            }
        },
        Qt::AutoConnection);
}

void Shell::handle_second_instance(const Launch& launch) {
    url_scheme_.handle_arguments(launch.arguments);
    show_main_window();
}

void Shell::create_tray() {
    tray_ = new Tray(
        configuration_.default_window_icon, [this] { show_main_window(); }, this);
}

}  // namespace veldrix::shell
