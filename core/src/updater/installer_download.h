#pragma once
// The installer download: an HTTPS client of its own, apart from the service client. It sends the
// client core's user agent and nothing of the signed-in user (no token, no version header), uses
// no proxy, follows no redirect and has no deadline, but gives up on a transfer that has stalled.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/result.h"
#include "updater/download_url.h"

namespace veldrix::updater {

// A mandatory update cannot be dismissed, so a transfer that stops must end: when no byte has
// arrived for this long, the download fails. A slow transfer that keeps moving is never cut.
inline constexpr std::chrono::milliseconds kDownloadStallLimit{60'000};

struct DownloadSettings {
    // The certificate authorities to trust instead of the system's (a test service's own).
    std::optional<std::filesystem::path> certificate_authorities;
    std::chrono::milliseconds stall_limit = kDownloadStallLimit;
};

class DownloadClient {
public:
    // Fails with libcurl's text when no transfer handle can be made.
    static Result<DownloadClient, std::string> create(DownloadSettings settings = {});

    struct Transfer;
    Transfer& transfer() const { return *transfer_; }

private:
    explicit DownloadClient(std::shared_ptr<Transfer> transfer);
    std::shared_ptr<Transfer> transfer_;
};

// Called after every chunk when the answer announced its length: the share received so far,
// 0 to 99 (100 is the caller's, after the digest check).
using DownloadProgress = std::function<void(int percent)>;

// Streams the body of `url` into `installer`, creating its folder as a private folder first. Any
// failure after that (transport, a status outside 2xx, a redirect included, the file, a stall)
// removes the file. A body cut short of its announced length fails in the transport, so it is a
// download failure; one without a length that ends early is left to the digest check. The
// failure's text is for tests only.
Status<std::string> download_installer(const DownloadClient& client, const DownloadUrl& url,
                                       const std::filesystem::path& installer,
                                       const DownloadProgress& progress);

}  // namespace veldrix::updater
