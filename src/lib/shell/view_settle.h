#pragma once
// Waits until a web view has stopped drawing. The engine's display compositor hands each frame to
// the view's Qt Quick surface and counts it as shown only once that surface has drawn it. A hidden
// surface draws nothing, so a frame still under way when the window is hidden is never taken: the
// compositor then waits for it, woken on every display refresh, for as long as the window stays
// hidden. Hiding the page first and the window once the view has drawn what was under way avoids
// that.

#include <QMetaObject>
#include <QObject>
#include <QTimer>
#include <functional>

class QWebEngineView;

namespace veldrix::shell {

class ViewSettle : public QObject {
    Q_OBJECT
public:
    explicit ViewSettle(QWebEngineView* view);

    // Calls `settled` once the view has drawn no frame for a short spell, or after a longer bound
    // however it draws. Replaces a wait under way.
    void wait(std::function<void()> settled);
    // Drops the wait under way, if any; its callback is not called.
    void cancel();
    bool waiting() const { return bound_.isActive(); }

private:
    void finish();

    QWebEngineView* view_;
    QTimer quiet_;
    QTimer bound_;
    QMetaObject::Connection drawn_;
    std::function<void()> settled_;
};

}  // namespace veldrix::shell
