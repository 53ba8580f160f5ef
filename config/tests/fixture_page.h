#pragma once
// The test page of page-fixture/, embedded by tools/asset_embedder at build time.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "config/asset_table.h"

namespace veldrix::config {

AssetTable fixture_page_assets();

inline std::string fixture_file(const std::string& relative) {
    std::ifstream in(std::filesystem::path(VELDRIX_FIXTURE_DIR) / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace veldrix::config
