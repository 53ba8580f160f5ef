#pragma once
// The answers of the bridge's call slot and the payloads of its event signal, as JSON texts that
// the page's shim parses. A text keeps the keys in the order the command wrote them, which a Qt
// JSON object (sorted by key) would not. A reply is {"ok":true,"value":...} or
// {"ok":false,"error":"..."}.

#include <QFuture>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <string>

#include <nlohmann/json.hpp>

#include "app/page_commands.h"
#include "common/json.h"
#include "common/result.h"

namespace veldrix::shell {

QString ok_reply(const json::Value& value);
QString error_reply(const std::string& error);
QString command_reply(const Result<json::Value, std::string>& outcome);

// A call that a command answers later: the future the channel waits on, and the reply that
// completes it. The first answer counts; the reply may be called from any thread.
struct PendingAnswer {
    QFuture<QString> future;
    app::CommandReply reply;
};
PendingAnswer pending_answer();

// The compact text of a value; text that is not valid UTF-8 goes over as U+FFFD.
QString json_text(const json::Value& value);

// Conversions from Qt's JSON (the page's arguments, the shell operations' answers).
json::Value from_qt_json(const QJsonValue& value);
// Json is nlohmann::json or nlohmann::ordered_json.
template <class Json>
Json to_json(const QJsonObject& object);

template <class Json>
Json to_json(const QJsonObject& object) {
    const QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return Json::parse(text.constData(), text.constData() + text.size(), nullptr, false);
}

}  // namespace veldrix::shell
