#include "updater/installer_download.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <system_error>

#include "api/api_client.h"
#include "common/data_folder.h"
#include "common/owned_file.h"
#include "updater/download_url_parsed.h"

namespace veldrix::updater {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kLastPercentBeforeCheck = 99;

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};

// One download in progress, shared with libcurl's callbacks.
struct Download {
    Download(const std::filesystem::path& path, const DownloadProgress& progress, CURL* easy,
             std::chrono::milliseconds stall_limit)
        : path(path), progress(progress), easy(easy), stall_limit(stall_limit) {}

    const std::filesystem::path& path;
    const DownloadProgress& progress;
    CURL* easy;
    std::chrono::milliseconds stall_limit;
    Clock::time_point last_arrival = Clock::now();
    std::optional<OwnedDescriptor> file;
    std::uint64_t received = 0;
    std::optional<std::uint64_t> total;
    std::string failure;

    bool status_is_success() const {
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        return status >= 200 && status <= 299;
    }

    // The file is made only once the status is known to be a success.
    bool create_file() {
        const int fd =
            ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0700);
        if (fd < 0) {
            failure = std::string("cannot create the installer: ") + std::strerror(errno);
            return false;
        }
        file.emplace(fd);
        // An earlier file of the same name keeps its mode otherwise; the installer is run.
        if (::fchmod(fd, 0700) != 0) {
            failure = std::string("cannot make the installer runnable: ") + std::strerror(errno);
            return false;
        }
        return true;
    }

    bool start_body() {
        if (!status_is_success()) {
            failure = "the answer's status is not a success";
            return false;
        }
        curl_off_t length = -1;
        curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        if (length > 0) {
            total = static_cast<std::uint64_t>(length);
        }
        return create_file();
    }

    bool write(const char* data, std::size_t size) {
        while (size > 0) {
            const ssize_t written = ::write(file->get(), data, size);
            if (written < 0) {
                if (errno == EINTR) {
                    continue;
                }
                failure = std::string("cannot write the installer: ") + std::strerror(errno);
                return false;
            }
            data += written;
            size -= static_cast<std::size_t>(written);
        }
        return true;
    }

    void report(std::size_t chunk) {
        received += chunk;
        if (total) {
            const std::uint64_t percent = std::min(received, *total) * 100 / *total;
            progress(static_cast<int>(std::min(percent, kLastPercentBeforeCheck)));
        }
    }
};

size_t on_header(char*, size_t size, size_t count, void* user) {
    static_cast<Download*>(user)->last_arrival = Clock::now();
    return size * count;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto& download = *static_cast<Download*>(user);
    const std::size_t chunk = size * count;
    download.last_arrival = Clock::now();
    if (!download.file && !download.start_body()) {
        return CURL_WRITEFUNC_ERROR;
    }
    if (!download.write(data, chunk)) {
        return CURL_WRITEFUNC_ERROR;
    }
    download.report(chunk);
    return chunk;
}

// libcurl calls this about once a second, also while nothing arrives.
int on_tick(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto& download = *static_cast<Download*>(user);
    if (Clock::now() - download.last_arrival > download.stall_limit) {
        download.failure = "nothing arrived within the stall limit";
        return 1;
    }
    return 0;
}

}  // namespace

struct DownloadClient::Transfer {
    std::unique_ptr<CURL, EasyDeleter> easy;
    DownloadSettings settings;
};

DownloadClient::DownloadClient(std::shared_ptr<Transfer> transfer)
    : transfer_(std::move(transfer)) {}

Result<DownloadClient, std::string> DownloadClient::create(DownloadSettings settings) {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    auto transfer = std::make_shared<Transfer>();
    transfer->easy.reset(curl_easy_init());
    if (!transfer->easy) {
        return fail(std::string("libcurl could not create a transfer handle"));
    }
    transfer->settings = std::move(settings);
    return DownloadClient(std::move(transfer));
}

Status<std::string> download_installer(const DownloadClient& client, const DownloadUrl& url,
                                       const std::filesystem::path& installer,
                                       const DownloadProgress& progress) {
    if (auto folder = create_private_folder(installer.parent_path()); !folder) {
        return fail(std::move(folder).error());
    }
    const auto& transfer = client.transfer();
    CURL* easy = transfer.easy.get();
    curl_easy_reset(easy);
    Download download(installer, progress, easy, transfer.settings.stall_limit);
    const std::string user_agent = api::user_agent();
    const std::string authorities = transfer.settings.certificate_authorities
                                        ? transfer.settings.certificate_authorities->native()
                                        : std::string();
    char error_text[CURL_ERROR_SIZE] = {};

    CURLcode setup = CURLE_OK;
    auto set = [&setup, easy](CURLoption option, auto value) {
        if (setup == CURLE_OK) {
            setup = curl_easy_setopt(easy, option, value);
        }
    };
    set(CURLOPT_CURLU, url.parsed().handle.get());
    set(CURLOPT_PROTOCOLS_STR, "https");
    set(CURLOPT_FOLLOWLOCATION, 0L);
    set(CURLOPT_PROXY, "");
    set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    set(CURLOPT_USERAGENT, user_agent.c_str());
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_ERRORBUFFER, error_text);
    if (transfer.settings.certificate_authorities) {
        set(CURLOPT_CAINFO, authorities.c_str());
        set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
    }
    set(CURLOPT_HEADERFUNCTION, on_header);
    set(CURLOPT_HEADERDATA, &download);
    set(CURLOPT_WRITEFUNCTION, on_body);
    set(CURLOPT_WRITEDATA, &download);
    set(CURLOPT_NOPROGRESS, 0L);
    set(CURLOPT_XFERINFOFUNCTION, on_tick);
    set(CURLOPT_XFERINFODATA, &download);
    if (setup != CURLE_OK) {
        return fail(std::string("libcurl refused a setting: ") + curl_easy_strerror(setup));
    }

    const CURLcode result = curl_easy_perform(easy);
    // An empty body calls no write callback: the status decides and the file is made empty.
    const bool finished =
        result == CURLE_OK && (download.file.has_value() || download.start_body());
    const bool closed = download.file && download.file->close();
    download.file.reset();
    if (finished && closed) {
        return {};
    }
    std::error_code ignored;
    std::filesystem::remove(installer, ignored);
    if (!download.failure.empty()) {
        return fail(std::move(download.failure));
    }
    if (result != CURLE_OK) {
        return fail(error_text[0] != '\0' ? std::string(error_text)
                                          : std::string(curl_easy_strerror(result)));
    }
    return fail(std::string("cannot close the installer"));
}

}  // namespace veldrix::updater
