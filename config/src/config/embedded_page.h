#pragma once
// The program's own page, embedded at build time from the page's build output.

#include "config/asset_table.h"

namespace veldrix::config {

AssetTable embedded_page_assets();

}  // namespace veldrix::config
