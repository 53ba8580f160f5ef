#include "tray.h"

#include <QImage>
#include <QPixmap>

#include "config/window_icon.h"
#include "desktop/process_exit.h"

namespace veldrix::shell {

QIcon tray_image(const std::optional<config::WindowIcon>& icon) {
    if (!icon || icon->width == 0 || icon->height == 0 ||
        icon->rgba.size() < std::size_t{icon->width} * icon->height * 4) {
        return {};
    }
    const QImage image(icon->rgba.data(), int(icon->width), int(icon->height), int(icon->width * 4),
                       QImage::Format_RGBA8888);
    return QIcon(QPixmap::fromImage(image.copy()));
}

Tray::Tray(const std::optional<config::WindowIcon>& icon, std::function<void()> show_main_window,
           QObject* parent)
    : QObject(parent) {
    QAction* open = menu_.addAction(QString::fromUtf8("باز کردن"));
    open->setObjectName("open");
    QAction* quit = menu_.addAction(QString::fromUtf8("خروج"));
    quit->setObjectName("quit");
    connect(open, &QAction::triggered, this, show_main_window);
    // Quitting ends the process at once; workers may be blocked and are never waited for.
    connect(quit, &QAction::triggered, this, [] { desktop::end_process(0); });

    // Without an image of its own the icon is still shown, empty: a null image would leave the
    // tray without the icon, and so without its menu.
    QIcon image = tray_image(icon);
    if (image.isNull()) {
        QPixmap empty(32, 32);
        empty.fill(Qt::transparent);
        image = QIcon(empty);
    }
    icon_.setIcon(image);
    icon_.setToolTip("Veldrix");
    icon_.setContextMenu(&menu_);
    connect(&icon_, &QSystemTrayIcon::activated, this,
            [show_main_window](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger) {
                    show_main_window();
                }
            });
    icon_.show();
}

}  // namespace veldrix::shell

namespace veldrix::shell {

void Tray::show_message(const QString& title, const QString& body) {
    icon_.showMessage(title, body);
}

}  // namespace veldrix::shell
