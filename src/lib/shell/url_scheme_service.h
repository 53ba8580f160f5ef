#pragma once
// The URL-scheme service: the program's schemes ("veldrix"), the URLs this process was started
// with, the opened-URL event for URLs that a later start hands over, and the per-user
// registration of the schemes.

#include <QObject>
#include <QStringList>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace veldrix::shell {

// The URL that a command line (the program's path first) opens: its one argument, when that parses
// as a URL of one of the schemes. The text is kept exactly as it was given.
std::optional<QString> opened_url(const QStringList& arguments,
                                  const std::vector<std::string>& schemes);

class UrlSchemeService : public QObject {
    Q_OBJECT
public:
    UrlSchemeService(std::vector<std::string> schemes, const QStringList& launch_arguments,
                     QObject* parent = nullptr);

    // The URLs given at this launch (none, or the one opened URL).
    const QStringList& launch_urls() const { return launch_urls_; }
    // The URLs opened last: those of the launch until a later start hands over another.
    const QStringList& current() const { return current_; }

    // A later start's command line: when it opens a URL, that becomes the current one and is
    // announced; any other command line is ignored.
    void handle_arguments(const QStringList& arguments);

    // Registers every scheme for the current user with the program as its handler, on a thread of
    // its own so that start-up does not wait for the desktop's tools; a failure there is logged and
    // otherwise ignored.
    void register_schemes_in_background(const std::string& app_name,
                                        const std::filesystem::path& executable) const;

signals:
    // The JSON text of the array of opened URLs. A sign-in callback carries its code and state:
    // only the program's sign-in handling listens, never the page.
    void opened(const QString& urls_json);

private:
    std::vector<std::string> schemes_;
    QStringList launch_urls_;
    QStringList current_;
};

}  // namespace veldrix::shell
