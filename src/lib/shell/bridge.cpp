#include "bridge.h"

#include <QPromise>
#include <QWebEnginePage>
#include <atomic>
#include <memory>

#include "app/page_commands.h"
#include "app_scheme.h"
#include "bridge_reply.h"
#include "config/shell_operation_check.h"
#include "shell_operations.h"

namespace veldrix::shell {

namespace {

QFuture<QJsonObject> answered(const QJsonObject& reply) {
    return QtFuture::makeReadyFuture(reply);
}

// The command's means to answer: the first answer completes the future, from any thread.
app::CommandReply reply_through(std::shared_ptr<QPromise<QJsonObject>> promise) {
    auto answered_once = std::make_shared<std::atomic_bool>(false);
    return [promise, answered_once](Result<nlohmann::json, std::string> outcome) {
        if (answered_once->exchange(true)) {
            return;
        }
        promise->addResult(command_reply(outcome));
        promise->finish();
    };
}

}  // namespace

Bridge::Bridge(ShellOperations& operations, EventListeners& listeners, const QWebEnginePage& page,
               QObject* parent)
    : QObject(parent), operations_(operations), listeners_(listeners), page_(page) {}

void Bridge::emit_to_page(const QString& name, const QJsonValue& payload) {
    const QVariant value = payload.toVariant();
    for (std::int64_t id : listeners_.listeners(name.toStdString())) {
        emit event(name, value, double(id));
    }
}

QFuture<QJsonObject> Bridge::call(const QString& name, const QJsonObject& args) {
    const std::string command = name.toStdString();
    if (config::is_shell_operation(command)) {
        auto outcome = operations_.call(name, args, is_app_origin(page_.url()));
        return answered(outcome ? ok_reply(*outcome) : error_reply(outcome.error()));
    }
    if (commands_) {
        auto promise = std::make_shared<QPromise<QJsonObject>>();
        promise->start();
        QFuture<QJsonObject> future = promise->future();
        if (commands_->dispatch(command, to_json<nlohmann::json>(args), reply_through(promise))) {
            return future;
        }
    }
    return answered(error_reply("Command " + name + " not found"));
}

}  // namespace veldrix::shell
