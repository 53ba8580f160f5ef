#pragma once
// The files of a built page as the asset table stores them: each compressed into one brotli stream
// under its absolute path, and the hash of each script.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace veldrix::asset_embedder {

struct StoredFile {
    std::string key;     // "/" and the path below the page's folder, "/" between its parts
    std::string stored;  // one complete brotli stream of the file's bytes
    std::size_t plain_size = 0;
};

struct PageFiles {
    std::vector<StoredFile> files;           // ordered by key
    std::vector<std::string> script_hashes;  // one per ".js" file, ordered by key
};

// Every regular file below `folder`, at any depth.
Result<PageFiles, std::string> read_page_files(const std::filesystem::path& folder);

Result<std::string, std::string> brotli_compress(std::string_view plain);

// "'sha256-" + the standard base64 (padded) of the SHA-256 digest + "'".
std::string script_hash(std::string_view script);

}  // namespace veldrix::asset_embedder
