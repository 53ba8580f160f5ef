#pragma once
// Input to the page as the engine receives it: the engine draws into child widgets of the view
// that it creates (again) as pages load, and those, not the view, get the mouse, wheel and gesture
// events. A subclass sees each such event before the engine does.

#include <QObject>

class QWebEngineView;

namespace veldrix::shell {

class EngineInputFilter : public QObject {
    Q_OBJECT
public:
    explicit EngineInputFilter(QWebEngineView* view);

protected:
    // True keeps the event from the engine.
    virtual bool filter_input(QEvent* event) = 0;

    QWebEngineView* view() const { return view_; }

private:
    bool eventFilter(QObject* watched, QEvent* event) final;

    QWebEngineView* view_;
};

}  // namespace veldrix::shell
