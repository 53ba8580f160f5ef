#include "shell_operations.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>

#include "bridge_reply.h"
#include "config/app_configuration.h"
#include "config/shell_operation_check.h"
#include "event_listeners.h"
#include "log/log.h"
#include "main_window.h"
#include "shell_log.h"

namespace veldrix::shell {

namespace {

constexpr char kOpenUrl[] = "plugin:opener|open_url";

Result<QString, QString> text_argument(const QString& full_name, const QJsonObject& args,
                                       const QString& key) {
    const QJsonValue value = args.value(key);
    if (!value.isString()) {
        return fail(full_name + ": the argument " + key + " must be a text");
    }
    return value.toString();
}

Result<QJsonValue, QString> from_status(const Status<std::string>& status) {
    if (!status) {
        return fail(QString::fromStdString(status.error()));
    }
    return QJsonValue(QJsonValue::Null);
}

Status<std::string> check(const config::AppConfiguration& configuration, const QString& label,
                          bool local_page, const QString& full_name, const QJsonObject& args) {
    const std::string name = full_name.toStdString();
    const std::string window = label.toStdString();
    const auto json_args = to_json<nlohmann::ordered_json>(args);
    return config::check_shell_operation(configuration.grant,
                                         config::ShellCall{window, local_page, name, json_args});
}

}  // namespace

ShellOperations::ShellOperations(const config::AppConfiguration& configuration, MainWindow& window,
                                 EventListeners& listeners,
                                 Result<desktop::Autostart, std::string> autostart)
    : configuration_(configuration),
      window_(window),
      listeners_(listeners),
      autostart_(std::move(autostart)) {}

Result<QJsonValue, QString> ShellOperations::call(const QString& full_name, const QJsonObject& args,
                                                  bool local_page) {
    if (auto allowed = check(configuration_, window_.label(), local_page, full_name, args);
        !allowed) {
        return fail(QString::fromStdString(allowed.error()));
    }
    return run(full_name, args);
}

void ShellOperations::open_externally(const QString& url) {
    const QJsonObject args{{"url", url}};
    if (auto allowed = check(configuration_, window_.label(), true, kOpenUrl, args); !allowed) {
        log::error(kShellLogTarget, allowed.error());
        return;
    }
    if (auto opened = open_url(url); !opened) {
        log::error(kShellLogTarget, opened.error().toStdString());
    }
}

Result<QJsonValue, QString> ShellOperations::open_url(const QString& url) {
    if (!QDesktopServices::openUrl(QUrl(url, QUrl::StrictMode))) {
        return fail("Failed to open url " + url);
    }
    return QJsonValue(QJsonValue::Null);
}

Result<QJsonValue, QString> ShellOperations::run(const QString& full_name,
                                                 const QJsonObject& args) {
    const QJsonValue null(QJsonValue::Null);
    if (full_name == "plugin:window|hide") {
        window_.withdraw();
        return null;
    }
    if (full_name == "plugin:window|minimize") {
        window_.showMinimized();
        return null;
    }
    if (full_name == "plugin:window|show") {
        window_.show();
        return null;
    }
    if (full_name == "plugin:event|listen") {
        auto event = text_argument(full_name, args, "event");
        if (!event) {
            return fail(event.error());
        }
        return QJsonValue(qint64(listeners_.listen(event->toStdString())));
    }
    if (full_name == "plugin:event|unlisten") {
        auto event = text_argument(full_name, args, "event");
        if (!event) {
            return fail(event.error());
        }
        if (!args.value("eventId").isDouble()) {
            return fail(full_name + ": the argument eventId must be a number");
        }
        listeners_.unlisten(event->toStdString(), args.value("eventId").toInteger());
        return null;
    }
    if (full_name == kOpenUrl) {
        return open_url(args.value("url").toString());
    }
    if (full_name.startsWith("plugin:autostart|") && !autostart_) {
        return fail(QString::fromStdString(autostart_.error()));
    }
    if (full_name == "plugin:autostart|is_enabled") {
        auto enabled = autostart_->is_enabled();
        if (!enabled) {
            return fail(QString::fromStdString(enabled.error()));
        }
        return QJsonValue(*enabled);
    }
    if (full_name == "plugin:autostart|enable") {
        return from_status(autostart_->enable());
    }
    if (full_name == "plugin:autostart|disable") {
        return from_status(autostart_->disable());
    }
    if (full_name == "plugin:clipboard-manager|read_text") {
        return QJsonValue(QGuiApplication::clipboard()->text());
    }
    if (full_name == "plugin:clipboard-manager|write_text") {
        auto text = text_argument(full_name, args, "text");
        if (!text) {
            return fail(text.error());
        }
        QGuiApplication::clipboard()->setText(*text);
        return null;
    }
    if (full_name == "plugin:app|name") {
        return QJsonValue(QString::fromStdString(configuration_.package.name));
    }
    if (full_name == "plugin:app|version") {
        return QJsonValue(QString::fromStdString(configuration_.version));
    }
    if (full_name == "plugin:app|identifier") {
        return QJsonValue(QString::fromStdString(configuration_.identifier));
    }
    // The grant check lets through only the operations above.
    return fail("Command " + full_name + " not allowed by ACL");
}

}  // namespace veldrix::shell
