#include "drag_region.h"

#include <QChildEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <QWindow>

namespace veldrix::shell {

namespace {

// Runs in the shell's own script world: true when the point (CSS pixels) lies in the drag region.
QString hit_test_script(QPointF css_point) {
    return QStringLiteral(
               "(() => { const e = document.elementFromPoint(%1, %2);"
               " return !!(e && e.closest('.app-drag') && !e.closest('.app-no-drag')); })()")
        .arg(css_point.x())
        .arg(css_point.y());
}

}  // namespace

DragRegion::DragRegion(QWebEngineView* view) : QObject(view), view_(view) {
    view_->installEventFilter(this);
    for (QObject* child : view_->children()) {
        child->installEventFilter(this);
    }
}

bool DragRegion::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_ && event->type() == QEvent::ChildAdded) {
        // The engine draws into a child widget that it creates (again) as pages load.
        static_cast<QChildEvent*>(event)->child()->installEventFilter(this);
    } else if (watched != view_ && event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() == Qt::LeftButton) {
            start_move_if_in_region(press->position());
        }
    }
    return false;
}

void DragRegion::start_move_if_in_region(QPointF widget_point) {
    const qreal zoom = view_->zoomFactor() > 0 ? view_->zoomFactor() : 1.0;
    QPointer<QWebEngineView> view(view_);
    view_->page()->runJavaScript(hit_test_script(widget_point / zoom),
                                 QWebEngineScript::ApplicationWorld,
                                 [view](const QVariant& in_region) {
                                     // The answer comes back a moment later: move only while the
                                     // button is still held.
                                     if (!view || !in_region.toBool() ||
                                         !(QGuiApplication::mouseButtons() & Qt::LeftButton)) {
                                         return;
                                     }
                                     if (QWindow* window = view->window()->windowHandle()) {
                                         window->startSystemMove();
                                     }
                                 });
}

}  // namespace veldrix::shell
