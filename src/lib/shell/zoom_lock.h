#pragma once
// Keeps the page at its own size when the configuration turns zoom off: the engine would zoom the
// fixed-size page on Ctrl with the mouse wheel (which a touchpad pinch also sends on Windows) and
// on a touchpad's pinch gesture, and nothing in the page could undo it.

#include "engine_input.h"

namespace veldrix::shell {

class ZoomLock : public EngineInputFilter {
    Q_OBJECT
public:
    explicit ZoomLock(QWebEngineView* view);

    // The input that the engine turns into a zoom.
    static bool zooms(const QEvent& event);

protected:
    bool filter_input(QEvent* event) override;
};

}  // namespace veldrix::shell
