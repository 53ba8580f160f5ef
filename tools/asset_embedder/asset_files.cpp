#include "asset_files.h"

#include <brotli/encode.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "common/base64.h"
#include "common/platform.h"
#include "common/sha256.h"

namespace veldrix::asset_embedder {
namespace {

Result<std::string, std::string> read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes;
    if (in) {
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (!in || in.bad()) {
        return fail("cannot read " + platform::path_to_utf8(path));
    }
    return bytes;
}

}  // namespace

Result<std::string, std::string> brotli_compress(std::string_view plain) {
    std::size_t size =
        std::max<std::size_t>(BrotliEncoderMaxCompressedSize(plain.size()), plain.size() + 1024);
    std::string stored(size, '\0');
    if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                               plain.size(), reinterpret_cast<const std::uint8_t*>(plain.data()),
                               &size, reinterpret_cast<std::uint8_t*>(stored.data()))) {
        return fail(std::string("brotli compression failed"));
    }
    stored.resize(size);
    return stored;
}

std::string script_hash(std::string_view script) {
    return "'sha256-" + base64(sha256(script)) + "'";
}

Result<PageFiles, std::string> read_page_files(const std::filesystem::path& folder) {
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        return fail("not a folder: " + platform::path_to_utf8(folder));
    }
    std::vector<std::pair<std::string, std::filesystem::path>> listed;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (it->is_regular_file(error)) {
            std::string key = "/" + platform::path_to_utf8(it->path().lexically_relative(folder));
            std::replace(key.begin(), key.end(), '\\', '/');
            listed.emplace_back(std::move(key), it->path());
        }
    }
    if (error) {
        return fail("cannot list " + platform::path_to_utf8(folder) + ": " + error.message());
    }
    std::sort(listed.begin(), listed.end());

    PageFiles page;
    for (auto& [key, path] : listed) {
        auto plain = read_file(path);
        if (!plain) {
            return fail(std::move(plain.error()));
        }
        auto stored = brotli_compress(plain.value());
        if (!stored) {
            return fail(std::move(stored.error()));
        }
        if (key.ends_with(".js")) {
            page.script_hashes.push_back(script_hash(plain.value()));
        }
        page.files.push_back({std::move(key), std::move(stored.value()), plain.value().size()});
    }
    return page;
}

}  // namespace veldrix::asset_embedder
