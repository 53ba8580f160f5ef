/*
 * Reads the embedded asset table. get finds a key in the perfect-hash map of compressed entries
 * and decodes its stored brotli stream into a new string on every call. hashes_for collects the
 * source hashes that apply to one page: the global ones first, then the page's own when the page
 * key is present. Nothing is cached, so each get pays for a full decompression.
 */
#include "config/asset_table.h"

#include <brotli/decode.h>

#include <memory>

namespace veldrix::config {
namespace {

// Decodes one complete brotli stream. A stream that ends early, is malformed or is followed by
// further bytes gives nothing.
std::optional<std::string> decompress(AssetBytes stored) {
    // The unique_ptr frees the decoder on every return path. If the decoder cannot be created, the
    // asset yields no content rather than an exception.
    std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
    if (!decoder) {
        return std::nullopt;
    }
    std::string plain;
    // The compressed size is only a starting capacity; the string grows as more output arrives.
    plain.reserve(stored.size());
    std::size_t available_in = stored.size();
    const std::uint8_t* next_in = stored.data();
    std::uint8_t piece[4096];
    for (;;) {
        std::size_t available_out = sizeof piece;
        std::uint8_t* next_out = piece;
        const BrotliDecoderResult result = BrotliDecoderDecompressStream(
            decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
        // The bytes written this round are appended before the result is examined, because a
        // NEEDS_MORE_OUTPUT round also delivers output.
        plain.append(reinterpret_cast<const char*>(piece), sizeof piece - available_out);
        switch (result) {
            case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
                continue;
            case BROTLI_DECODER_RESULT_SUCCESS:
                if (available_in != 0) {
                    return std::nullopt;
                }
                return plain;
            case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:  // the stream ended early
            case BROTLI_DECODER_RESULT_ERROR:
                return std::nullopt;
        }
    }
}

}  // namespace

std::optional<std::string> AssetTable::get(std::string_view key) const {
    const AssetEntry* entry = assets.find(key);
    if (entry == nullptr) {
        return std::nullopt;
    }
    // A present key whose stream fails to decode also gives nullopt, which answer_asset_request
    // treats like a missing asset and moves on to the next key.
    return decompress(entry->value);
}

std::vector<SourceHash> AssetTable::hashes_for(std::string_view page_key) const {
    // Global hashes come first and the page's hashes follow; an unknown page key gets only the
    // global ones.
    std::vector<SourceHash> hashes(global_hashes.begin(), global_hashes.end());
    if (const auto* page = html_hashes.find(page_key)) {
        hashes.insert(hashes.end(), page->value.begin(), page->value.end());
    }
    return hashes;
}

}  // namespace veldrix::config
