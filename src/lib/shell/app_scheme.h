#pragma once
// The internal scheme from which the page is served: veldrix-app://localhost/. The sign-in
// callback scheme "veldrix" is a different one.

#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

namespace veldrix::config {
struct AssetTable;
}

namespace veldrix::shell {

inline constexpr char kAppScheme[] = "veldrix-app";
inline constexpr char kAppHost[] = "localhost";

// Must run before the QApplication exists.
void register_app_scheme();

// The page address of a path of the application ("index.html" ->
// veldrix-app://localhost/index.html).
QUrl app_url(const QString& relative);
// Whether a URL belongs to the application's own origin.
bool is_app_origin(const QUrl& url);

// Answers every request of the page for the application's origin from the embedded assets, and
// "/qwebchannel.js" with Qt's own copy.
class AppSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    AppSchemeHandler(const config::AssetTable& assets, QObject* parent);
    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    const config::AssetTable& assets_;
};

}  // namespace veldrix::shell
