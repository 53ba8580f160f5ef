#pragma once
// The page of window "main": it stays on the application's own origin. Navigation elsewhere and new
// windows are refused; a link the user follows to another address goes to the URL opener, which
// hands it to the default browser when the opener's URL check allows it.

#include <QWebEnginePage>
#include <functional>

namespace veldrix::shell {

class AppPage : public QWebEnginePage {
    Q_OBJECT
public:
    using OpenExternally = std::function<void(const QUrl&)>;

    AppPage(QWebEngineProfile* profile, OpenExternally open_externally, QObject* parent);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;

private:
    OpenExternally open_externally_;
};

}  // namespace veldrix::shell
