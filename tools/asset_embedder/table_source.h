#pragma once
// The C++ source of an asset table: constant data and one function that returns the table.

#include <string>
#include <string_view>

#include "asset_files.h"
#include "perfect_hash_builder.h"

namespace veldrix::asset_embedder {

// Defines `veldrix::config::AssetTable veldrix::config::<function>()` over `page`, laid out by
// `layout` (computed for the keys of page.files in their order).
std::string table_source(const PageFiles& page, const PerfectHashLayout& layout,
                         std::string_view function);

}  // namespace veldrix::asset_embedder
