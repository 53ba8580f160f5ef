#include "single_instance.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <memory>

#include "desktop/foreground_permission.h"
#include "desktop/instance_lock.h"
#include "log/log.h"
#include "shell_log.h"

namespace veldrix::shell {

namespace {

// A command line is small; anything larger is not a launch.
constexpr qint64 kMaxMessageBytes = 1 << 20;
constexpr int kConnectMilliseconds = 2000;

}  // namespace

QByteArray encode_launch(const Launch& launch) {
    QJsonObject message{{"arguments", QJsonArray::fromStringList(launch.arguments)},
                        {"cwd", launch.working_dir}};
    return QJsonDocument(message).toJson(QJsonDocument::Compact);
}

std::optional<Launch> decode_launch(const QByteArray& message) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(message, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    if (!object.value("arguments").isArray() || !object.value("cwd").isString()) {
        return std::nullopt;
    }
    Launch launch;
    for (const QJsonValue& argument : object.value("arguments").toArray()) {
        if (!argument.isString()) {
            return std::nullopt;
        }
        launch.arguments.append(argument.toString());
    }
    launch.working_dir = object.value("cwd").toString();
    return launch;
}

SingleInstance::SingleInstance(QString channel_name, std::filesystem::path lock_file,
                               QObject* parent)
    : QObject(parent), channel_name_(std::move(channel_name)), lock_file_(std::move(lock_file)) {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::accept_connections);
}

SingleInstance::Outcome SingleInstance::claim(const Launch& launch, QString& error) {
    // The lock only orders starts at the same moment. Without it a start claims the channel as
    // starts did before there was a lock, rather than not starting at all.
    const auto lock = desktop::InstanceLock::acquire(lock_file_);
    if (!lock) {
        log::warn(kShellLogTarget, "single instance: claiming without the lock: " + lock.error());
    }
    QLocalSocket socket;
    socket.connectToServer(channel_name_);
    if (socket.waitForConnected(kConnectMilliseconds)) {
        // Fire-and-forget: without the leave the window only stays behind.
        desktop::allow_channel_owner_foreground(socket.socketDescriptor());
        socket.write(encode_launch(launch));
        socket.waitForBytesWritten(kConnectMilliseconds);
        socket.disconnectFromServer();
        if (socket.state() != QLocalSocket::UnconnectedState) {
            socket.waitForDisconnected(kConnectMilliseconds);
        }
        return Outcome::HandedOver;
    }
    if (socket.error() != QLocalSocket::ServerNotFoundError &&
        socket.error() != QLocalSocket::ConnectionRefusedError) {
        // Someone holds the channel but does not answer: this start ends all the same.
        return Outcome::HandedOver;
    }
    QLocalServer::removeServer(channel_name_);
    if (!server_.listen(channel_name_)) {
        error = server_.errorString();
        return Outcome::Failed;
    }
    return Outcome::Listening;
}

void SingleInstance::accept_connections() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        auto message = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, socket, [socket, message] {
            message->append(socket->readAll());
            if (message->size() > kMaxMessageBytes) {
                socket->abort();
            }
        });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket, message] {
            message->append(socket->readAll());
            std::optional<Launch> launch;
            if (message->size() <= kMaxMessageBytes) {
                launch = decode_launch(*message);
            }
            socket->deleteLater();
            if (launch) {
                emit second_instance(*launch);
            }
        });
    }
}

}  // namespace veldrix::shell
