#include "engine_input.h"

#include <QChildEvent>
#include <QWebEngineView>

namespace veldrix::shell {

EngineInputFilter::EngineInputFilter(QWebEngineView* view) : QObject(view), view_(view) {
    view_->installEventFilter(this);
    for (QObject* child : view_->children()) {
        child->installEventFilter(this);
    }
}

bool EngineInputFilter::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_) {
        if (event->type() == QEvent::ChildAdded) {
            static_cast<QChildEvent*>(event)->child()->installEventFilter(this);
        }
        return false;
    }
    return filter_input(event);
}

}  // namespace veldrix::shell
