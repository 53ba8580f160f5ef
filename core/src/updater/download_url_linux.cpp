#include <curl/curl.h>
#include <idn2.h>

#include <optional>
#include <string>

#include "common/text.h"
#include "updater/download_url.h"
#include "updater/download_url_parsed.h"
#include "updater/standard_url_text.h"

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

bool is_ascii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

// A host as a standard URL parser writes it: a domain in lower case and, when it has letters
// beyond ASCII, in its ASCII form. libidn2 maps it non-transitionally as browsers do, but also
// holds labels to IDNA2008's rules, so some names a browser takes (emoji, for one) fail here.
std::optional<std::string> standard_host(const std::string& host) {
    if (is_ascii(host)) {
        return text::ascii_lower(host);
    }
    char* ascii = nullptr;
    if (idn2_lookup_u8(reinterpret_cast<const uint8_t*>(host.c_str()),
                       reinterpret_cast<uint8_t**>(&ascii),
                       IDN2_NFC_INPUT | IDN2_NONTRANSITIONAL) != IDN2_OK) {
        return std::nullopt;
    }
    std::string text(ascii);
    idn2_free(ascii);
    return text;
}

// Any scheme parses, so that an address of another scheme is refused as not allowed rather than
// as unreadable. The host is written back in its standard form, so that the download connects
// to the very name that was compared.
std::shared_ptr<DownloadUrl::Parsed> parse(std::string_view text) {
    const auto url_text = standard_url_text(text);
    if (!url_text) {
        return nullptr;
    }
    auto parsed = std::make_shared<DownloadUrl::Parsed>();
    CURLU* handle = parsed->handle.get();
    if (!handle || curl_url_set(handle, CURLUPART_URL, url_text->c_str(),
                                CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
        return nullptr;
    }
    if (const auto host = part_of(handle, CURLUPART_HOST)) {
        const auto standard = standard_host(*host);
        if (!standard || (*standard != *host && curl_url_set(handle, CURLUPART_HOST,
                                                             standard->c_str(), 0) != CURLUE_OK)) {
            return nullptr;
        }
    }
    return parsed;
}

std::string host_of(const DownloadUrl::Parsed& parsed) {
    return part_of(parsed.handle.get(), CURLUPART_HOST).value_or("");
}

// The download sends no credentials, whatever user information the address holds.
bool drop_user_information(DownloadUrl::Parsed& parsed) {
    return curl_url_set(parsed.handle.get(), CURLUPART_USER, nullptr, 0) == CURLUE_OK &&
           curl_url_set(parsed.handle.get(), CURLUPART_PASSWORD, nullptr, 0) == CURLUE_OK;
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
    if (!drop_user_information(*parsed)) {
        return fail(UrlRefusal::Unparsable);
    }
    return DownloadUrl(parsed);
}

}  // namespace veldrix::updater
