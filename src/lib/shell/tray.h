#pragma once
// The tray icon: tooltip "Veldrix", the application icon, and its menu ("open", "quit"). The menu
// opens on the right button; a left click brings the main window forward.

#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>
#include <functional>
#include <optional>

namespace veldrix::config {
struct WindowIcon;
}

namespace veldrix::shell {

// The tray's image made from the configuration's icon pixels; a null icon when there is none.
QIcon tray_image(const std::optional<config::WindowIcon>& icon);

class Tray : public QObject {
    Q_OBJECT
public:
    Tray(const std::optional<config::WindowIcon>& icon, std::function<void()> show_main_window,
         QObject* parent);

    void show_message(const QString& title, const QString& body);

    const QSystemTrayIcon& icon() const { return icon_; }

private:
    QMenu menu_;
    QSystemTrayIcon icon_;
};

}  // namespace veldrix::shell
