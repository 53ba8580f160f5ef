#include "app_scheme.h"

#include <QBuffer>
#include <QFile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include "config/asset_response.h"
#include "log/log.h"
#include "shell_log.h"

namespace veldrix::shell {

void register_app_scheme() {
    QWebEngineUrlScheme scheme(kAppScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme |
                    QWebEngineUrlScheme::LocalAccessAllowed | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

QUrl app_url(const QString& relative) {
    QUrl origin;
    origin.setScheme(kAppScheme);
    origin.setHost(kAppHost);
    origin.setPath("/");
    return origin.resolved(QUrl(relative));
}

bool is_app_origin(const QUrl& url) {
    return url.scheme() == QLatin1String(kAppScheme) && url.host() == QLatin1String(kAppHost) &&
           url.port() == -1 && url.userInfo().isEmpty();
}

AppSchemeHandler::AppSchemeHandler(const config::AssetTable& assets, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), assets_(assets) {}

namespace {

void answer(QWebEngineUrlRequestJob* job, const QByteArray& content_type, QByteArray body) {
    auto* buffer = new QBuffer(job);
    buffer->setData(std::move(body));
    buffer->open(QIODevice::ReadOnly);
    job->reply(content_type, buffer);
}

}  // namespace

void AppSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    const QUrl url = job->requestUrl();
    if (!is_app_origin(url)) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    const QByteArray path = url.path(QUrl::FullyEncoded).toUtf8();
    if (path == "/qwebchannel.js") {
        QFile script(":/qtwebchannel/qwebchannel.js");
        if (script.open(QIODevice::ReadOnly)) {
            answer(job, "text/javascript", script.readAll());
            return;
        }
    }
    config::AssetResponse response =
        config::answer_asset_request(assets_, std::string_view(path.constData(), path.size()));
    for (const config::AssetLogLine& line : response.log) {
        log::write(
            kShellLogTarget,
            line.level == config::AssetLogLevel::Debug ? log::Level::Debug : log::Level::Error,
            line.text);
    }
    if (response.status != 200) {
        // The engine offers no status code of our own here: the request fails as not found.
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    answer(job, QByteArray::fromStdString(response.content_type),
           QByteArray::fromStdString(response.body));
}

}  // namespace veldrix::shell
