#pragma once
// The running desktop shell: window "main" with its page and bridge, the URL-scheme service, the
// shell operations and the tray. It is the application handle that commands and tasks use.

#include <QObject>
#include <memory>

#include "app/app_handle.h"
#include "config/app_configuration.h"
#include "desktop/autostart.h"
#include "event_listeners.h"

class QWebEngineProfile;

namespace veldrix::shell {

class AppPage;
class Bridge;
class MainWindow;
class ShellOperations;
class Tray;
class UrlSchemeService;
struct Launch;

class Shell : public QObject, public app::AppHandle {
    Q_OBJECT
public:
    // Creates window "main" from the configuration and loads the page into it; the window is shown
    // and focused when the configuration says so.
    Shell(const config::AppConfiguration& configuration, UrlSchemeService& url_scheme,
          Result<desktop::Autostart, std::string> autostart, QObject* parent = nullptr);
    ~Shell() override;

    void emit_event(std::string name, json::Value payload) override;
    void show_main_window() override;
    void show_notification(std::string title, std::string body) override;

    // A later start of the program: its opened URL is announced first, then the window comes
    // forward. The working folder is not used.
    void handle_second_instance(const Launch& launch);

    // Builds the tray icon with its menu; it stays for the life of the process.
    void create_tray();

    const config::AppConfiguration& configuration() const { return configuration_; }
    UrlSchemeService& url_scheme() { return url_scheme_; }
    Bridge& bridge() { return *bridge_; }

private:
    const config::AppConfiguration& configuration_;
    UrlSchemeService& url_scheme_;
    EventListeners listeners_;
    QWebEngineProfile* profile_ = nullptr;
    AppPage* page_ = nullptr;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<ShellOperations> operations_;
    Bridge* bridge_ = nullptr;
    Tray* tray_ = nullptr;
};

}  // namespace veldrix::shell
