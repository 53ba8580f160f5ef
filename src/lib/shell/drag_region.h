#pragma once
// The page's drag region: pressing the left button on an element with the class "app-drag" that
// is not inside an "app-no-drag" element moves the window, as a title bar would. The engine ignores
// the CSS drag-region property, so the shell asks the page, in a script world of its own, what lies
// under the pointer and then hands the move to the window system.

#include <QPointF>

#include "engine_input.h"

namespace veldrix::shell {

class DragRegion : public EngineInputFilter {
    Q_OBJECT
public:
    explicit DragRegion(QWebEngineView* view);

protected:
    bool filter_input(QEvent* event) override;

private:
    void start_move_if_in_region(QPointF widget_point);
};

}  // namespace veldrix::shell
