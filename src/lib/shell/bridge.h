#pragma once
// The QWebChannel object "bridge": the page's one way in. Its call slot takes the page's commands
// and the shell operations; its event signal carries the shell's events to the page's listeners.
// Both run on the GUI thread: a command answered on a worker reaches the page through the future,
// which the channel resolves on the GUI thread. Answers and payloads travel as JSON texts
// (bridge_reply.h), so that records keep their key order up to the page.

#include <QFuture>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include "common/json.h"
#include "event_listeners.h"

class QWebEnginePage;

namespace veldrix::app {
class PageCommands;
}

namespace veldrix::shell {

class ShellOperations;

class Bridge : public QObject {
    Q_OBJECT
public:
    Bridge(ShellOperations& operations, EventListeners& listeners, const QWebEnginePage& page,
           QObject* parent);

    // Where the page's own commands go; without it, every command answers that it is unknown.
    void set_page_commands(app::PageCommands* commands) { commands_ = commands; }

    // Emits the event once per listener of its name (GUI thread only).
    void emit_to_page(const QString& name, const json::Value& payload);

public slots:
    QFuture<QString> call(const QString& name, const QJsonObject& args);

signals:
    // `payload`: the JSON text of the event's payload.
    void event(const QString& name, const QString& payload, double listenerId);

private:
    ShellOperations& operations_;
    EventListeners& listeners_;
    const QWebEnginePage& page_;
    app::PageCommands* commands_ = nullptr;
};

}  // namespace veldrix::shell
