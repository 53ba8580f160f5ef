#include "perfect_hash_builder.h"

#include <algorithm>
#include <numeric>
#include <optional>

namespace veldrix::asset_embedder {
namespace {

// Keys per bucket on average: small buckets find their displacement quickly.
constexpr std::size_t kKeysPerBucket = 5;
constexpr std::uint64_t kHashKeysToTry = 1000;

// Places every bucket, largest first, at the first displacement pair that puts each of its keys in
// a free slot of its own; nothing when some bucket finds none with this hash key.
std::optional<PerfectHashLayout> try_layout(const std::vector<std::string>& keys,
                                            std::uint64_t hash_key) {
    const std::size_t n = keys.size();
    const std::size_t bucket_count = (n + kKeysPerBucket - 1) / kKeysPerBucket;
    std::vector<config::KeyHash> hashes;
    std::vector<std::vector<std::size_t>> buckets(bucket_count);
    for (std::size_t k = 0; k < n; ++k) {
        hashes.push_back(config::perfect_hash_key(keys[k], hash_key));
        buckets[hashes.back().bucket % bucket_count].push_back(k);
    }
    std::vector<std::size_t> order(bucket_count);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return buckets[a].size() > buckets[b].size();
    });

    PerfectHashLayout layout{hash_key, std::vector<config::HashDisplacement>(bucket_count),
                             std::vector<std::size_t>(n, n)};
    const auto count = static_cast<std::uint32_t>(n);
    std::vector<std::uint32_t> tried;
    for (std::size_t b : order) {
        bool placed = buckets[b].empty();
        for (std::uint32_t d1 = 0; d1 < count && !placed; ++d1) {
            for (std::uint32_t d2 = 0; d2 < count && !placed; ++d2) {
                tried.clear();
                for (std::size_t k : buckets[b]) {
                    const std::uint32_t slot =
                        config::perfect_hash_slot(hashes[k], {d1, d2}, count);
                    if (layout.slots[slot] != n ||
                        std::find(tried.begin(), tried.end(), slot) != tried.end()) {
                        break;
                    }
                    tried.push_back(slot);
                }
                if (tried.size() == buckets[b].size()) {
                    for (std::size_t i = 0; i < tried.size(); ++i) {
                        layout.slots[tried[i]] = buckets[b][i];
                    }
                    layout.displacements[b] = {d1, d2};
                    placed = true;
                }
            }
        }
        if (!placed) {
            return std::nullopt;
        }
    }
    return layout;
}

}  // namespace

Result<PerfectHashLayout, std::string> build_perfect_hash(const std::vector<std::string>& keys) {
    std::vector<std::string> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    if (const auto twice = std::adjacent_find(sorted.begin(), sorted.end());
        twice != sorted.end()) {
        return fail("the key " + *twice + " is given twice");
    }
    if (keys.empty()) {
        return PerfectHashLayout{};
    }
    for (std::uint64_t seed = 1; seed <= kHashKeysToTry; ++seed) {
        if (auto layout = try_layout(keys, config::mix64(seed))) {
            return std::move(*layout);
        }
    }
    return fail(std::string("no perfect hash found for these keys"));
}

}  // namespace veldrix::asset_embedder
