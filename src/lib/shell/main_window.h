#pragma once
// Window "main": the page's frameless, transparent host. It is never closed while the program
// runs: a close request hides it, as the page's own hide does (withdraw).

#include <QWidget>

namespace veldrix::config {
struct WindowConfig;
}

class QWebEngineView;

namespace veldrix::shell {

class ViewSettle;

class MainWindow : public QWidget {
    Q_OBJECT
public:
    MainWindow(const config::WindowConfig& settings, QWebEngineView* view);

    const QString& label() const { return label_; }
    QWebEngineView* view() const { return view_; }

    // Restores from the minimised state, shows and focuses, in this order.
    void bring_forward();

    // Hides the window: the page at once, the window once the view has drawn the frames under
    // way (view_settle.h).
    void withdraw();

    // A show while the window waits to hide drops the hide and shows the page again: the window
    // itself never went, so it would not tell the page.
    void setVisible(bool visible) override;

signals:
    // The window has gained the focus.
    void focused();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString label_;
    QWebEngineView* view_;
    ViewSettle* settle_;
};

}  // namespace veldrix::shell
