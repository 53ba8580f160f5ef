#include "url_scheme_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>
#include <system_error>
#include <thread>

#include "desktop/url_scheme_registration.h"
#include "log/log.h"
#include "shell_log.h"

namespace veldrix::shell {

namespace {

Status<std::string> register_schemes(const std::vector<std::string>& schemes,
                                     const std::string& app_name,
                                     const std::filesystem::path& executable) {
    auto location = desktop::default_url_scheme_location();
    if (!location) {
        return fail(std::move(location.error()));
    }
    for (const std::string& scheme : schemes) {
        auto registered = desktop::register_url_scheme({app_name, scheme, executable}, *location);
        if (!registered) {
            return registered;
        }
    }
    return {};
}

}  // namespace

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

void UrlSchemeService::register_schemes_in_background(
    const std::string& app_name, const std::filesystem::path& executable) const {
    auto register_all = [schemes = schemes_, app_name, executable] {
        if (auto registered = register_schemes(schemes, app_name, executable); !registered) {
            log::debug(kShellLogTarget, "URL scheme not registered: " + registered.error());
        }
    };
    try {
        // Never joined: the process may end while the desktop's tools still run.
        std::thread(std::move(register_all)).detach();
    } catch (const std::system_error& error) {
        log::debug(kShellLogTarget, std::string("URL scheme not registered: ") + error.what());
    }
}

}  // namespace veldrix::shell
