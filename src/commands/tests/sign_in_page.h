#pragma once
// The site's sign-in page as the stand-in serves it, followed as a browser would.

#include <gtest/gtest.h>

#include <string>

#include "api/http_client.h"

namespace veldrix::commands {

// The callback URL ("veldrix://auth?code=...&state=...") that the page sends the browser on to.
inline std::string follow_sign_in_page(const std::string& page_url) {
    auto http = api::HttpClient::create("test").value();
    auto page = http->send(
        {api::HttpMethod::Get, page_url, {}, std::nullopt, api::RedirectSchemes::HttpOrHttps}, {});
    EXPECT_TRUE(page && page->status == 200);
    const auto start = page->body.find("veldrix://auth?");
    const auto end = page->body.find('"', start);
    std::string callback = page->body.substr(start, end - start);
    for (auto at = callback.find("&amp;"); at != std::string::npos; at = callback.find("&amp;")) {
        callback.replace(at, 5, "&");
    }
    return callback;
}

}  // namespace veldrix::commands
