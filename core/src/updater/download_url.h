#pragma once
// The installer's download address. It is parsed once, and that one parsed URL is both what the
// check reads and what the download fetches, so no second reading of the text can land on
// another host than the one that was checked.

#include <memory>
#include <string>
#include <string_view>

#include "common/result.h"

namespace veldrix::updater {

class DownloadUrl {
public:
    struct Parsed;

    explicit DownloadUrl(std::shared_ptr<const Parsed> parsed);
    const Parsed& parsed() const { return *parsed_; }
    // The URL as the parser writes it.
    std::string text() const;

private:
    std::shared_ptr<const Parsed> parsed_;
};

enum class UrlRefusal {
    Unparsable,  // not an absolute URL, or one that holds a control character
    NotAllowed,  // not https, or another host than the API base URL's
};

// Both texts are read as a standard URL parser reads them. Accepts an https URL whose host equals
// the API base URL's host, both in their standard form (lower case, international names in ASCII;
// an API base without a host matches nothing). Port, user information, path, query and fragment
// are not compared; the accepted URL holds no user information, so the download sends none.
Result<DownloadUrl, UrlRefusal> check_download_url(std::string_view url, std::string_view api_base);

}  // namespace veldrix::updater
