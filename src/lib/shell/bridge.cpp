#include "bridge.h"

#include <QWebEnginePage>

#include "app/page_commands.h"
#include "app_scheme.h"
#include "bridge_reply.h"
#include "config/shell_operation_check.h"
#include "shell_operations.h"

namespace veldrix::shell {

namespace {

QFuture<QString> answered(const QString& reply) {
    return QtFuture::makeReadyFuture(reply);
}

}  // namespace

Bridge::Bridge(ShellOperations& operations, EventListeners& listeners, const QWebEnginePage& page,
               QObject* parent)
    : QObject(parent), operations_(operations), listeners_(listeners), page_(page) {}

void Bridge::emit_to_page(const QString& name, const json::Value& payload) {
    const QString text = json_text(payload);
    for (std::int64_t id : listeners_.listeners(name.toStdString())) {
        emit event(name, text, double(id));
    }
}

QFuture<QString> Bridge::call(const QString& name, const QJsonObject& args) {
    const std::string command = name.toStdString();
    if (config::is_shell_operation(command)) {
        auto outcome = operations_.call(name, args, is_app_origin(page_.url()));
        return answered(outcome ? ok_reply(from_qt_json(*outcome))
                                : error_reply(outcome.error().toStdString()));
    }
    if (commands_) {
        PendingAnswer pending = pending_answer();
        if (commands_->dispatch(command, to_json<nlohmann::json>(args), std::move(pending.reply))) {
            return pending.future;
        }
    }
    return answered(error_reply("Command " + command + " not found"));
}

}  // namespace veldrix::shell
