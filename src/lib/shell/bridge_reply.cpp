#include "bridge_reply.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPromise>
#include <atomic>
#include <memory>

namespace veldrix::shell {

QJsonObject ok_reply(const QJsonValue& value) {
    return QJsonObject{{"ok", true}, {"value", value}};
}

QJsonObject error_reply(const QString& error) {
    return QJsonObject{{"ok", false}, {"error", error}};
}

QJsonObject command_reply(const Result<nlohmann::json, std::string>& outcome) {
    if (!outcome) {
        return error_reply(QString::fromUtf8(outcome.error()));
    }
    return ok_reply(to_qt_json(*outcome));
}

PendingAnswer pending_answer() {
    auto promise = std::make_shared<QPromise<QJsonObject>>();
    promise->start();
    auto answered = std::make_shared<std::atomic_bool>(false);
    return {promise->future(), [promise, answered](Result<nlohmann::json, std::string> outcome) {
                if (answered->exchange(true)) {
                    return;
                }
                promise->addResult(command_reply(outcome));
                promise->finish();
            }};
}

QJsonValue to_qt_json(const nlohmann::json& value) {
    // Wrapped in an array so that any value, a bare text or null included, parses as a document.
    const std::string text = nlohmann::json::array({value}).dump(
        -1, ' ', false, nlohmann::json::error_handler_t::replace);
    return QJsonDocument::fromJson(QByteArray::fromStdString(text)).array().at(0);
}

}  // namespace veldrix::shell
