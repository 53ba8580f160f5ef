#pragma once
// The desktop shell's own operations that the page may call ("plugin:<plugin>|<operation>"), each
// after the grant check of the configuration: window hide, minimize and show; event listen and
// unlisten; the URL opener; start at logon; clipboard text; the application's name, version and
// identifier.

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <string>

#include "common/result.h"
#include "desktop/autostart.h"

namespace veldrix::config {
struct AppConfiguration;
}

namespace veldrix::shell {

class EventListeners;
class MainWindow;

class ShellOperations {
public:
    ShellOperations(const config::AppConfiguration& configuration, MainWindow& window,
                    EventListeners& listeners, Result<desktop::Autostart, std::string> autostart);

    // On the GUI thread. `local_page`: the caller is a page of the application's own origin.
    Result<QJsonValue, QString> call(const QString& full_name, const QJsonObject& args,
                                     bool local_page);

    // The URL opener outside the page's calls (links the user follows): the same URL check, then
    // the default browser. A refused or failed URL is logged and dropped.
    void open_externally(const QString& url);

private:
    Result<QJsonValue, QString> run(const QString& full_name, const QJsonObject& args);
    Result<QJsonValue, QString> open_url(const QString& url);

    const config::AppConfiguration& configuration_;
    MainWindow& window_;
    EventListeners& listeners_;
    Result<desktop::Autostart, std::string> autostart_;  // or why start at logon is unavailable
};

}  // namespace veldrix::shell
