#pragma once
// The single-instance guard: a per-user local channel named after the application identifier. The
// first instance listens on it; a later start hands its command line over and ends.

#include <QLocalServer>
#include <QObject>
#include <QStringList>
#include <filesystem>
#include <optional>

namespace veldrix::shell {

// The channel's name for this user: on Linux a socket in the user's private runtime folder.
QString instance_channel_name(const QString& identifier);
// The file whose lock starts take in turn to claim the channel, in a place of the user's own.
std::filesystem::path instance_lock_file(const QString& identifier);

struct Launch {
    QStringList arguments;  // the program's path first
    QString working_dir;
};

// The channel's message: the launch as compact JSON. A message that does not parse gives nothing.
QByteArray encode_launch(const Launch& launch);
std::optional<Launch> decode_launch(const QByteArray& message);

class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        Listening,   // this is the first instance
        HandedOver,  // another instance runs and has the launch (or could not be reached)
        Failed,      // the channel cannot be opened
    };

    SingleInstance(QString channel_name, std::filesystem::path lock_file,
                   QObject* parent = nullptr);

    // Under the lock, so that starts at the same moment find one listener: connects to a running
    // instance, lets it come to the front and hands the launch over; when none runs, removes a name
    // that a killed instance left behind and listens. A lock that cannot be taken (its file cannot
    // be created or opened) is logged and the claim goes on without it. `error` describes a
    // failure.
    Outcome claim(const Launch& launch, QString& error);

signals:
    // In the first instance, on the GUI thread, for every later start.
    void second_instance(const veldrix::shell::Launch& launch);

private:
    void accept_connections();

    QString channel_name_;
    std::filesystem::path lock_file_;
    QLocalServer server_;
};

}  // namespace veldrix::shell
