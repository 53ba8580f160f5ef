#include "update_commands.h"

#include <atomic>
#include <exception>
#include <optional>
#include <string_view>

#include "api/page_json.h"
#include "app/download_trust.h"
#include "call_with_recovery.h"
#include "common/platform.h"
#include "desktop/process_exit.h"
#include "service_client.h"
#include "updater/download_url.h"
#include "updater/installer_digest.h"
#include "updater/installer_folder.h"
#include "updater/installer_launch.h"
#include "updater/version.h"

namespace veldrix::commands {
namespace {

constexpr char kProgressEvent[] = "update-progress";
constexpr int kVerified = 100;

constexpr char kNoReleaseText[] = "نسخه جدیدی برای نصب موجود نیست.";
constexpr char kUpToDateText[] = "برنامه به‌روز است.";
constexpr char kUnreadableUrlText[] = "آدرس دانلود معتبر نیست.";
constexpr char kForeignUrlText[] = "آدرس دانلود آپدیت معتبر نیست.";
constexpr char kNoDownloadClientText[] = "دانلود آپدیت ممکن نشد.";
constexpr char kDownloadFailedText[] = "دانلود آپدیت ناموفق بود. دوباره تلاش کنید.";
constexpr char kDamagedInstallerText[] = "فایل آپدیت سالم نیست و حذف شد.";
constexpr char kNoExecutableText[] = "مسیر فایل اجرایی برنامه پیدا نشد.";
constexpr char kLaunchFailedText[] = "اجرای نصب آپدیت ممکن نشد.";

CommandResult failure(std::string_view text) {
    return fail(std::string(text));
}

// The service's latest release through the recovery wrapper (not automatic); a failure is the
// command's text.
Result<std::optional<api::Release>, std::string> latest_release(app::AppHandle& app,
                                                                const AppContext& context) {
    auto client = api_client(context);
    if (!client) {
        return fail(std::move(client).error());
    }
    const auto sent_token = client->token();
    auto release = call_with_recovery<std::optional<api::Release>>(
        app, context, false, [&client] { return client->latest_release(); });
    if (!release) {
        return fail(map_api_error(std::move(release).error(), context, sent_token));
    }
    return std::move(release).value();
}

// A release whose version does not parse counts as not newer.
bool is_newer(const api::Release& release) {
    const auto newer = updater::is_newer_version(release.version, kAppVersion);
    return newer && *newer;
}

// One installation at a time: a second would write the very file that the first is downloading
// (and remove it on its own failure).
class InstallationSlot {
public:
    InstallationSlot() : taken_(!busy_.exchange(true)) {}
    InstallationSlot(const InstallationSlot&) = delete;
    InstallationSlot& operator=(const InstallationSlot&) = delete;
    ~InstallationSlot() {
        if (taken_) {
            busy_.store(false);
        }
    }
    bool taken() const { return taken_; }

private:
    static inline std::atomic<bool> busy_{false};
    bool taken_;
};

}  // namespace

UpdateSettings update_settings() {
    UpdateSettings settings;
    settings.installer_folder = updater::installer_folder;
    if (const std::string_view authorities = app::kDownloadCertificateAuthorities;
        !authorities.empty()) {
        settings.download.certificate_authorities = platform::path_from_utf8(authorities);
    }
    settings.end_process = [](int exit_code) { desktop::end_process(exit_code); };
    return settings;
}

CommandResult check_update(app::AppHandle& app, const AppContext& context) {
    auto release = latest_release(app, context);
    if (!release) {
        return fail(std::move(release).error());
    }
    if (!*release || !is_newer(**release)) {
        return json::Value(nullptr);
    }
    return api::serialize_release(**release);
}

CommandResult install_update(app::AppHandle& app, const AppContext& context,
                             const UpdateSettings& settings) {
    auto found = latest_release(app, context);
    if (!found) {
        return fail(std::move(found).error());
    }
    if (!*found) {
        return failure(kNoReleaseText);
    }
    const api::Release& release = **found;
    if (!is_newer(release)) {
        return failure(kUpToDateText);
    }
    auto url = updater::check_download_url(release.url, context.api_base);
    if (!url) {
        return failure(url.error() == updater::UrlRefusal::Unparsable ? kUnreadableUrlText
                                                                      : kForeignUrlText);
    }
    const auto folder = settings.installer_folder();
    if (!folder) {
        return failure(kDownloadFailedText);
    }
    const auto installer = updater::installer_path(*folder, release.version);
    const auto client = updater::DownloadClient::create(settings.download);
    if (!client) {
        return failure(kNoDownloadClientText);
    }

    const InstallationSlot slot;
    if (!slot.taken()) {
        return failure(kDownloadFailedText);
    }
    const auto progress = [&app](int percent) { app.emit_event(kProgressEvent, percent); };
    if (!updater::download_installer(*client, *url, installer, progress)) {
        return failure(kDownloadFailedText);
    }
    auto checked = updater::verify_installer_sha256(installer, release.sha256);
    if (!checked) {
        return failure(kDamagedInstallerText);
    }
    app.emit_event(kProgressEvent, kVerified);
    const auto executable = context.system->executable();
    if (!executable) {
        return failure(kNoExecutableText);
    }
    if (!updater::launch_installer(std::move(checked).value(), *executable)) {
        return failure(kLaunchFailedText);
    }
    settings.end_process(0);
    // end_process does not come back; should it ever, the page must still get no answer.
    std::terminate();
}

void add_update_commands(CommandHandlers& handlers) {
    handlers.check_update = check_update;
    handlers.install_update = [](app::AppHandle& app, const AppContext& context) {
        return install_update(app, context, update_settings());
    };
}

}  // namespace veldrix::commands
