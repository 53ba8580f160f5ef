#pragma once
// The answers of the bridge's call slot: {"ok": true, "value": ...} or {"ok": false, "error": ...},
// and the conversions between Qt's JSON and the commands' JSON.

#include <QFuture>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <string>

#include <nlohmann/json.hpp>

#include "app/page_commands.h"
#include "common/result.h"

namespace veldrix::shell {

QJsonObject ok_reply(const QJsonValue& value);
QJsonObject error_reply(const QString& error);
QJsonObject command_reply(const Result<nlohmann::json, std::string>& outcome);

// A call that a command answers later: the future the channel waits on, and the reply that
// completes it. The first answer counts; the reply may be called from any thread.
struct PendingAnswer {
    QFuture<QJsonObject> future;
    app::CommandReply reply;
};
PendingAnswer pending_answer();

// Text that is not valid UTF-8 goes over as U+FFFD.
QJsonValue to_qt_json(const nlohmann::json& value);
// Json is nlohmann::json or nlohmann::ordered_json.
template <class Json>
Json to_json(const QJsonObject& object);

template <class Json>
Json to_json(const QJsonObject& object) {
    const QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return Json::parse(text.constData(), text.constData() + text.size(), nullptr, false);
}

}  // namespace veldrix::shell
