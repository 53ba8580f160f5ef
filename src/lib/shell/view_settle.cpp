#include "view_settle.h"

#include <QQuickWidget>
#include <QQuickWindow>
#include <QWebEngineView>
#include <chrono>

namespace veldrix::shell {

namespace {

using namespace std::chrono_literals;

// After the page is hidden the view draws what the compositor still had under way, a frame or
// three some tens of milliseconds apart with the software renderer; a spell several times longer
// without a frame means that is done.
constexpr auto kQuietSpell = 150ms;
constexpr auto kLongestWait = 1000ms;

}  // namespace

ViewSettle::ViewSettle(QWebEngineView* view) : QObject(view), view_(view) {
    quiet_.setSingleShot(true);
    quiet_.setInterval(kQuietSpell);
    bound_.setSingleShot(true);
    bound_.setInterval(kLongestWait);
    connect(&quiet_, &QTimer::timeout, this, &ViewSettle::finish);
    connect(&bound_, &QTimer::timeout, this, &ViewSettle::finish);
}

void ViewSettle::wait(std::function<void()> settled) {
    cancel();
    settled_ = std::move(settled);
    // The view draws the engine's frames through a Qt Quick widget of its own; it is made anew
    // with the page's renderer, so it is looked up on each wait.
    if (auto* surface = view_->findChild<QQuickWidget*>()) {
        drawn_ = connect(surface->quickWindow(), &QQuickWindow::afterRendering, this,
                         [this] { quiet_.start(); });
    }
    quiet_.start();
    bound_.start();
}

void ViewSettle::cancel() {
    disconnect(drawn_);
    quiet_.stop();
    bound_.stop();
    settled_ = nullptr;
}

void ViewSettle::finish() {
    auto settled = std::move(settled_);
    cancel();
    if (settled) {
        settled();
    }
}

}  // namespace veldrix::shell
