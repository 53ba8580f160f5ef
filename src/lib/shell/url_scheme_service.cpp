#include "url_scheme_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

#include "desktop/url_scheme_registration.h"

namespace veldrix::shell {

std::optional<QString> opened_url(const QStringList& arguments,
                                  const std::vector<std::string>& schemes) {
    if (arguments.size() != 2) {
        return std::nullopt;
    }
    const QString& text = arguments.at(1);
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty()) {
        return std::nullopt;
    }
    for (const std::string& scheme : schemes) {
        if (url.scheme().compare(QString::fromStdString(scheme), Qt::CaseInsensitive) == 0) {
            return text;
        }
    }
    return std::nullopt;
}

UrlSchemeService::UrlSchemeService(std::vector<std::string> schemes,
                                   const QStringList& launch_arguments, QObject* parent)
    : QObject(parent), schemes_(std::move(schemes)) {
    if (auto url = opened_url(launch_arguments, schemes_)) {
        launch_urls_ = QStringList{*url};
        current_ = launch_urls_;
    }
}

void UrlSchemeService::handle_arguments(const QStringList& arguments) {
    auto url = opened_url(arguments, schemes_);
    if (!url) {
        return;
    }
    current_ = QStringList{*url};
    emit opened(QString::fromUtf8(
        QJsonDocument(QJsonArray::fromStringList(current_)).toJson(QJsonDocument::Compact)));
}

Status<std::string> UrlSchemeService::register_schemes(
    const std::string& app_name, const std::filesystem::path& executable) const {
    auto location = desktop::default_url_scheme_location();
    if (!location) {
        return fail(std::move(location.error()));
    }
    for (const std::string& scheme : schemes_) {
        auto registered = desktop::register_url_scheme({app_name, scheme, executable}, *location);
        if (!registered) {
            return registered;
        }
    }
    return {};
}

}  // namespace veldrix::shell
