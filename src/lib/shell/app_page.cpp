#include "app_page.h"

#include "app_scheme.h"

namespace veldrix::shell {

namespace {

// Stands in for a window the page asked for: when a followed link opened it, its first navigation
// names the address, which goes to the URL opener. It never loads anything and goes away.
class DetachedLinkPage : public QWebEnginePage {
public:
    DetachedLinkPage(QWebEngineProfile* profile, AppPage::OpenExternally open_externally,
                     QObject* parent)
        : QWebEnginePage(profile, parent), open_externally_(std::move(open_externally)) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool) override {
        if (!handled_) {
            handled_ = true;
            if (type == NavigationTypeLinkClicked) {
                open_externally_(url);
            }
            deleteLater();
        }
        return false;
    }

private:
    AppPage::OpenExternally open_externally_;
    bool handled_ = false;
};

}  // namespace

AppPage::AppPage(QWebEngineProfile* profile, OpenExternally open_externally, QObject* parent)
    : QWebEnginePage(profile, parent), open_externally_(std::move(open_externally)) {}

bool AppPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) {
    if (is_app_origin(url)) {
        return true;
    }
    if (type == NavigationTypeLinkClicked && is_main_frame) {
        open_externally_(url);
    }
    return false;
}

QWebEnginePage* AppPage::createWindow(WebWindowType) {
    return new DetachedLinkPage(profile(), open_externally_, this);
}

}  // namespace veldrix::shell
