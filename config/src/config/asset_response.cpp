/*
 * Answers one page request from the asset table. The raw path is normalized and turned into four
 * table keys, tried in order: the path itself, the path with ".html", the path as a folder's
 * index.html, and the root index.html. The first key present supplies the body. The content type
 * comes from the body's leading bytes when they are recognized, and otherwise from the normalized
 * path's extension. Each miss except the last adds a debug line naming the next key; if all four
 * miss, the answer is a 500 plain-text body that is also logged as an error.
 */
#include "config/asset_response.h"

#include <algorithm>
#include <array>
#include <optional>

#include "common/text.h"

namespace veldrix::config {
namespace {

// The request path as the table's candidates start from: one trailing "/" and one leading "/"
// removed, escapes decoded (bad UTF-8 replaced), the empty path taken as "index.html".
std::string request_to_path(std::string_view request_path) {
    // Only one trailing slash is dropped, and before decoding, so an encoded slash at the end is
    // decoded later and stays in the path.
    if (!request_path.empty() && request_path.back() == '/') {
        request_path.remove_suffix(1);
    }
    std::string path = text::repair_utf8(text::percent_decode(request_path));
    if (!path.empty() && path.front() == '/') {
        path.erase(0, 1);
    }
    // "", "/" and "//" all end up empty here and so ask for "index.html".
    return path.empty() ? std::string("index.html") : path;
}

// The table key of a path: its parts, split at "/" or "\", joined by "/" behind one leading "/".
std::string path_to_key(std::string_view path) {
    // Empty parts are skipped, so "a//b\\c" and "/a/b/c/" both give "/a/b/c". "." and ".." get no
    // special treatment and stay in the key as they are.
    std::string key;
    for (const std::string_view part : text::split(path, "/\\")) {
        if (!part.empty()) {
            key.push_back('/');
            key.append(part);
        }
    }
    return key.empty() ? std::string("/") : key;
}

// Checks only a few known leading byte signatures. A body shorter than a signature simply compares
// unequal, because substr clamps to the body's length.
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
    // Only a dot after the last separator counts. "v1.2/page" has its dot at 2 and its slash at 4,
    // so it has no extension and is typed text/html.
    const std::size_t separator = path.find_last_of("/\\");
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos || (separator != std::string_view::npos && dot < separator)) {
        return "text/html";
    }
    // ASCII letters are lowercased before the lookup, so "LOGO.PNG" matches "png". Unknown
    // extensions fall through to text/html.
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
    // For the request "/guide/", the path is "guide" and the keys are "/guide", "/guide.html",
    // "/guide/index.html" and "/index.html".
    const std::array<std::string, 4> candidates = {path_to_key(path), path_to_key(path + ".html"),
                                                   path_to_key(path + "/index.html"),
                                                   path_to_key("index.html")};
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        std::optional<std::string> content = assets.get(candidates[i]);
        if (!content) {
            // The last miss gets no debug line because the error line below follows it.
            if (i + 1 < candidates.size()) {
                response.log.push_back(
                    {AssetLogLevel::Debug,
                     "asset " + candidates[i] + " not found; trying " + candidates[i + 1]});
            }
            continue;
        }
        // Only bodies found under a ".html" key are rewritten as valid UTF-8; every other asset is
        // passed on byte for byte.
        if (candidates[i].ends_with(".html")) {
            *content = text::repair_utf8(*content);
        }
        const std::optional<std::string_view> signature = type_from_signature(*content);
        // The extension is taken from the normalized request path, not from the key that matched.
        // "guide" served from "/guide.html" has no extension and is typed text/html by the
        // fallback.
        response.content_type = std::string(signature ? *signature : type_from_extension(path));
        response.body = std::move(*content);
        return response;
    }
    // Reached only when even the root "/index.html" is absent from the table.
    response.status = 500;
    response.content_type = "text/plain";
    response.body = "asset not found: " + path;
    response.log.push_back({AssetLogLevel::Error, response.body});
    return response;
}

}  // namespace veldrix::config
