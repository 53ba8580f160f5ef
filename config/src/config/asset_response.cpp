#include "config/asset_response.h"

#include <algorithm>
#include <array>
#include <optional>

#include "common/text.h"

namespace veldrix::config {
namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "%" and two hexadecimal digits give that byte; any other "%" stays as it is.
std::string percent_decode(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
            hex_value(text[i + 2]) >= 0) {
            bytes.push_back(
                static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
            i += 2;
        } else {
            bytes.push_back(text[i]);
        }
    }
    return bytes;
}

// The request path as the table's candidates start from: one trailing "/" and one leading "/"
// removed, escapes decoded (bad UTF-8 replaced), the empty path taken as "index.html".
std::string request_to_path(std::string_view request_path) {
    if (!request_path.empty() && request_path.back() == '/') {
        request_path.remove_suffix(1);
    }
    std::string path = text::repair_utf8(percent_decode(request_path));
    if (!path.empty() && path.front() == '/') {
        path.erase(0, 1);
    }
    return path.empty() ? std::string("index.html") : path;
}

// The table key of a path: its parts, split at "/" or "\", joined by "/" behind one leading "/".
std::string path_to_key(std::string_view path) {
    std::string key;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("/\\", start);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        if (end > start) {
            key.push_back('/');
            key.append(path.substr(start, end - start));
        }
        start = end + 1;
    }
    return key.empty() ? std::string("/") : key;
}

bool ends_with(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::optional<std::string_view> type_from_signature(std::string_view bytes) {
    static constexpr std::string_view kPng("\x89PNG\r\n\x1a\n", 8);
    if (bytes.substr(0, kPng.size()) == kPng)
        return "image/png";
    if (bytes.substr(0, 4) == "wOF2")
        return "font/woff2";
    if (bytes.substr(0, 4) == "wOFF")
        return "font/woff";
    return std::nullopt;
}

std::string_view type_from_extension(std::string_view path) {
    struct Known {
        std::string_view extension;
        std::string_view type;
    };
    static constexpr std::array<Known, 9> kKnown = {{{"html", "text/html"},
                                                     {"htm", "text/html"},
                                                     {"js", "text/javascript"},
                                                     {"mjs", "text/javascript"},
                                                     {"css", "text/css"},
                                                     {"png", "image/png"},
                                                     {"svg", "image/svg+xml"},
                                                     {"woff2", "font/woff2"},
                                                     {"woff", "font/woff"}}};
    const std::size_t separator = path.find_last_of("/\\");
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos || (separator != std::string_view::npos && dot < separator)) {
        return "text/html";
    }
    std::string extension(path.substr(dot + 1));
    std::transform(extension.begin(), extension.end(), extension.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    for (const Known& known : kKnown) {
        if (known.extension == extension) {
            return known.type;
        }
    }
    return "text/html";
}

}  // namespace

AssetResponse answer_asset_request(const AssetTable& assets, std::string_view request_path) {
    AssetResponse response;
    const std::string path = request_to_path(request_path);
    const std::array<std::string, 4> candidates = {path_to_key(path), path_to_key(path + ".html"),
                                                   path_to_key(path + "/index.html"),
                                                   path_to_key("index.html")};
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        std::optional<std::string> content = assets.get(candidates[i]);
        if (!content) {
            if (i + 1 < candidates.size()) {
                response.log.push_back(
                    {AssetLogLevel::Debug,
                     "asset " + candidates[i] + " not found; trying " + candidates[i + 1]});
            }
            continue;
        }
        if (ends_with(candidates[i], ".html")) {
            *content = text::repair_utf8(*content);
        }
        const std::optional<std::string_view> signature = type_from_signature(*content);
        response.content_type = std::string(signature ? *signature : type_from_extension(path));
        response.body = std::move(*content);
        return response;
    }
    response.status = 500;
    response.content_type = "text/plain";
    response.body = "asset not found: " + path;
    response.log.push_back({AssetLogLevel::Error, response.body});
    return response;
}

}  // namespace veldrix::config
