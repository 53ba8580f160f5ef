#include "bridge_reply.h"

#include <QJsonArray>
#include <QPromise>
#include <atomic>
#include <memory>

namespace veldrix::shell {

QString ok_reply(const json::Value& value) {
    return json_text(json::Value{{"ok", true}, {"value", value}});
}

QString error_reply(const std::string& error) {
    return json_text(json::Value{{"ok", false}, {"error", error}});
}

QString command_reply(const Result<json::Value, std::string>& outcome) {
    return outcome ? ok_reply(*outcome) : error_reply(outcome.error());
}

PendingAnswer pending_answer() {
    auto promise = std::make_shared<QPromise<QString>>();
    promise->start();
    auto answered = std::make_shared<std::atomic_bool>(false);
    return {promise->future(), [promise, answered](Result<json::Value, std::string> outcome) {
                if (answered->exchange(true)) {
                    return;
                }
                promise->addResult(command_reply(outcome));
                promise->finish();
            }};
}

QString json_text(const json::Value& value) {
    return QString::fromStdString(json::write_compact(value));
}

json::Value from_qt_json(const QJsonValue& value) {
    // Wrapped in an array so that any value, a bare text or null included, makes a document.
    const QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return json::Value::parse(text.constData(), text.constData() + text.size()).at(0);
}

}  // namespace veldrix::shell
