#include <curl/curl.h>

#include <optional>
#include <string>

#include "updater/download_url.h"
#include "updater/download_url_parsed.h"

namespace veldrix::updater {
namespace {

struct CurlTextDeleter {
    void operator()(char* text) const { curl_free(text); }
};

std::optional<std::string> part_of(CURLU* url, CURLUPart part) {
    char* text = nullptr;
    if (curl_url_get(url, part, &text, 0) != CURLUE_OK || text == nullptr) {
        return std::nullopt;
    }
    std::unique_ptr<char, CurlTextDeleter> owned(text);
    return std::string(owned.get());
}

std::string ascii_lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

// Any scheme parses, so that an address of another scheme is refused as not allowed rather than
// as unreadable.
std::shared_ptr<DownloadUrl::Parsed> parse(std::string_view text) {
    auto parsed = std::make_shared<DownloadUrl::Parsed>();
    if (!parsed->handle ||
        curl_url_set(parsed->handle.get(), CURLUPART_URL, std::string(text).c_str(),
                     CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
        return nullptr;
    }
    return parsed;
}

std::string host_of(const DownloadUrl::Parsed& parsed) {
    return ascii_lower(part_of(parsed.handle.get(), CURLUPART_HOST).value_or(""));
}

}  // namespace

DownloadUrl::Parsed::Parsed() : handle(curl_url()) {}

void DownloadUrl::Parsed::HandleDeleter::operator()(CURLU* url) const {
    curl_url_cleanup(url);
}

DownloadUrl::DownloadUrl(std::shared_ptr<const Parsed> parsed) : parsed_(std::move(parsed)) {}

std::string DownloadUrl::text() const {
    return part_of(parsed_->handle.get(), CURLUPART_URL).value_or("");
}

Result<DownloadUrl, UrlRefusal> check_download_url(std::string_view url,
                                                   std::string_view api_base) {
    const auto parsed = parse(url);
    if (!parsed) {
        return fail(UrlRefusal::Unparsable);
    }
    const auto base = parse(api_base);
    const std::string api_host = base ? host_of(*base) : std::string();
    const std::string host = host_of(*parsed);
    if (part_of(parsed->handle.get(), CURLUPART_SCHEME) != "https" || api_host.empty() ||
        host != api_host) {
        return fail(UrlRefusal::NotAllowed);
    }
    return DownloadUrl(parsed);
}

}  // namespace veldrix::updater
