#pragma once
// How a request of the page for a path of the application's origin is answered from the asset
// table: path resolution, the fallbacks to a page, the content type and the "asset not found"
// answer. The shell's scheme handler writes the log lines and sends the answer.

#include <string>
#include <string_view>
#include <vector>

#include "config/asset_table.h"

namespace veldrix::config {

enum class AssetLogLevel { Debug, Error };

struct AssetLogLine {
    AssetLogLevel level;
    std::string text;
};

struct AssetResponse {
    int status = 200;  // 200, or 500 when no candidate was found
    std::string content_type;
    std::string body;
    std::vector<AssetLogLine> log;  // in the order the lines arose
};

// `request_path` is the URL's path as it was sent, percent escapes still encoded (QUrl::path with
// QUrl::FullyEncoded), without query or fragment.
AssetResponse answer_asset_request(const AssetTable& assets, std::string_view request_path);

}  // namespace veldrix::config
