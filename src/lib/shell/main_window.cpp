#include "main_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "config/window_config.h"
#include "view_settle.h"

namespace veldrix::shell {

namespace {

Qt::WindowFlags window_flags(const config::WindowConfig& settings) {
    Qt::WindowFlags flags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
    if (!settings.decorations) {
        flags |= Qt::FramelessWindowHint;
    }
    if (!settings.shadow) {
        flags |= Qt::NoDropShadowWindowHint;
    }
    if (settings.minimizable) {
        flags |= Qt::WindowMinimizeButtonHint;
    }
    if (settings.maximizable) {
        flags |= Qt::WindowMaximizeButtonHint;
    }
    if (settings.closable) {
        flags |= Qt::WindowCloseButtonHint;
    }
    if (settings.always_on_top) {
        flags |= Qt::WindowStaysOnTopHint;
    }
    return flags;
}

}  // namespace

MainWindow::MainWindow(const config::WindowConfig& settings, QWebEngineView* view)
    : QWidget(nullptr, window_flags(settings)),
      label_(QString::fromStdString(settings.label)),
      view_(view),
      settle_(new ViewSettle(view)) {
    setObjectName(label_);
    setWindowTitle(QString::fromStdString(settings.title));
    if (settings.transparent) {
        setAttribute(Qt::WA_TranslucentBackground);
        view_->page()->setBackgroundColor(Qt::transparent);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);

    const QSize size(qRound(settings.width), qRound(settings.height));
    if (settings.resizable) {
        resize(size);
        if (settings.min_width && settings.min_height) {
            setMinimumSize(qRound(*settings.min_width), qRound(*settings.min_height));
        }
        if (settings.max_width && settings.max_height) {
            setMaximumSize(qRound(*settings.max_width), qRound(*settings.max_height));
        }
    } else {
        setFixedSize(size);
    }
    if (settings.center) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame(QPoint(), size);
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    } else if (settings.x && settings.y) {
        move(qRound(*settings.x), qRound(*settings.y));
    }
}

void MainWindow::bring_forward() {
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void MainWindow::withdraw() {
    if (!isVisible() || settle_->waiting()) {
        return;
    }
    // The view tells the engine only once the window is hidden, too late for the frames under way.
    view_->page()->setVisible(false);
    settle_->wait([this] { hide(); });
}

void MainWindow::setVisible(bool visible) {
    if (visible && settle_->waiting()) {
        settle_->cancel();
        view_->page()->setVisible(true);
    }
    QWidget::setVisible(visible);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    withdraw();
}

void MainWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        emit focused();
    }
    QWidget::changeEvent(event);
}

}  // namespace veldrix::shell
