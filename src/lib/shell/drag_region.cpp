#include "drag_region.h"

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

DragRegion::DragRegion(QWebEngineView* view) : EngineInputFilter(view) {}

bool DragRegion::filter_input(QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() == Qt::LeftButton) {
            start_move_if_in_region(press->position());
        }
    }
    return false;
}

void DragRegion::start_move_if_in_region(QPointF widget_point) {
    const qreal zoom = view()->zoomFactor() > 0 ? view()->zoomFactor() : 1.0;
    QPointer<QWebEngineView> guarded(view());
    view()->page()->runJavaScript(hit_test_script(widget_point / zoom),
                                  QWebEngineScript::ApplicationWorld,
                                  [guarded](const QVariant& in_region) {
                                      // The answer comes back a moment later: move only while the
                                      // button is still held.
                                      if (!guarded || !in_region.toBool() ||
                                          !(QGuiApplication::mouseButtons() & Qt::LeftButton)) {
                                          return;
                                      }
                                      if (QWindow* window = guarded->window()->windowHandle()) {
                                          window->startSystemMove();
                                      }
                                  });
}

}  // namespace veldrix::shell
