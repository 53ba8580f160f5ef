#pragma once
// Lays out a perfect-hash table (config/perfect_hash.h) for a set of distinct keys.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/result.h"
#include "config/perfect_hash.h"

namespace veldrix::asset_embedder {

struct PerfectHashLayout {
    std::uint64_t hash_key = 0;
    std::vector<config::HashDisplacement> displacements;
    std::vector<std::size_t> slots;  // slots[i]: the index in `keys` of the key stored in entry i
};

// Deterministic: the same keys always give the same layout. No displacements for no keys. Fails for
// keys given twice, or (never seen in practice) keys whose hashes collide under every hash key
// tried.
Result<PerfectHashLayout, std::string> build_perfect_hash(const std::vector<std::string>& keys);

}  // namespace veldrix::asset_embedder
