#include "zoom_lock.h"

#include <QNativeGestureEvent>
#include <QWheelEvent>

namespace veldrix::shell {

ZoomLock::ZoomLock(QWebEngineView* view) : EngineInputFilter(view) {}

bool ZoomLock::zooms(const QEvent& event) {
    switch (event.type()) {
        case QEvent::Wheel:
            return static_cast<const QWheelEvent&>(event).modifiers().testFlag(Qt::ControlModifier);
        case QEvent::NativeGesture: {
            const auto gesture = static_cast<const QNativeGestureEvent&>(event).gestureType();
            return gesture == Qt::ZoomNativeGesture || gesture == Qt::SmartZoomNativeGesture;
        }
        default:
            return false;
    }
}

bool ZoomLock::filter_input(QEvent* event) {
    return zooms(*event);
}

}  // namespace veldrix::shell
