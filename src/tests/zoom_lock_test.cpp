#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QWheelEvent>
#include <memory>

#include "shell/zoom_lock.h"

namespace veldrix::shell {
namespace {

std::unique_ptr<QEvent> wheel(Qt::KeyboardModifiers modifiers) {
    return std::make_unique<QWheelEvent>(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120),
                                         Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
}

std::unique_ptr<QEvent> gesture(Qt::NativeGestureType type) {
    return std::make_unique<QNativeGestureEvent>(type, QPointingDevice::primaryPointingDevice(), 2,
                                                 QPointF(10, 10), QPointF(10, 10), QPointF(10, 10),
                                                 0.25, QPointF());
}

// What the engine would turn into a zoom of the page: Ctrl with the wheel (also what a Windows
// touchpad sends for a pinch) and a touchpad's pinch gestures. Scrolling and keys pass.
TEST(ZoomLock, KeepsOnlyZoomingInputFromTheEngine) {
    const struct {
        const char* what;
        std::unique_ptr<QEvent> event;
        bool zooms;
    } cases[] = {
        {"Ctrl with the wheel", wheel(Qt::ControlModifier), true},
        {"Ctrl and Shift with the wheel", wheel(Qt::ControlModifier | Qt::ShiftModifier), true},
        {"the wheel alone", wheel(Qt::NoModifier), false},
        {"Shift with the wheel", wheel(Qt::ShiftModifier), false},
        {"a pinch", gesture(Qt::ZoomNativeGesture), true},
        {"a two-finger double tap", gesture(Qt::SmartZoomNativeGesture), true},
        {"a swipe", gesture(Qt::SwipeNativeGesture), false},
        {"a pan", gesture(Qt::PanNativeGesture), false},
        {"a key", std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_Plus, Qt::ControlModifier),
         false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ZoomLock::zooms(*c.event), c.zooms) << c.what;
    }
}

}  // namespace
}  // namespace veldrix::shell
