#pragma once
// The parsed download address as libcurl holds it; only the updater's download code sees it.

#include <curl/curl.h>

#include <memory>

#include "updater/download_url.h"

namespace veldrix::updater {

struct DownloadUrl::Parsed {
    struct HandleDeleter {
        void operator()(CURLU* url) const;
    };

    Parsed();
    std::unique_ptr<CURLU, HandleDeleter> handle;
};

}  // namespace veldrix::updater
