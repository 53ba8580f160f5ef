#pragma once
// A constant lookup table built at build time as a perfect hash: each key occupies the one slot
// that its hash and its bucket's displacement pair select, so a lookup costs one hash, one pair and
// one key comparison. The asset embedder builds the tables with the same hash (perfect_hash_key).

#include <cstdint>
#include <span>
#include <string_view>

namespace veldrix::config {

struct HashDisplacement {
    std::uint32_t d1 = 0;
    std::uint32_t d2 = 0;
};

struct KeyHash {
    std::uint32_t bucket;  // selects the displacement pair
    std::uint32_t f1;
    std::uint32_t f2;
};

inline std::uint64_t mix64(std::uint64_t x) {
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    x ^= x >> 31;
    return x;
}

inline KeyHash perfect_hash_key(std::string_view key, std::uint64_t hash_key) {
    std::uint64_t fnv = 0xcbf29ce484222325ULL;
    for (unsigned char c : key) {
        fnv ^= c;
        fnv *= 0x100000001b3ULL;
    }
    const std::uint64_t h1 = mix64(fnv ^ hash_key);
    const std::uint64_t h2 = mix64(h1 ^ 0x9e3779b97f4a7c15ULL);
    return {static_cast<std::uint32_t>(h1 >> 32), static_cast<std::uint32_t>(h1),
            static_cast<std::uint32_t>(h2)};
}

// The slot of a key in a table of `entry_count` entries (unsigned 32-bit arithmetic).
inline std::uint32_t perfect_hash_slot(const KeyHash& hash, HashDisplacement d,
                                       std::uint32_t entry_count) {
    return (d.d2 + hash.f1 * d.d1 + hash.f2) % entry_count;
}

template <class V>
struct PerfectHashEntry {
    std::string_view key;
    V value;
};

template <class V>
struct PerfectHashMap {
    std::uint64_t hash_key = 0;
    std::span<const HashDisplacement> displacements;
    std::span<const PerfectHashEntry<V>> entries;

    // The entry stored under exactly `key` (byte for byte, so case-sensitive), or nullptr.
    const PerfectHashEntry<V>* find(std::string_view key) const {
        if (displacements.empty() || entries.empty()) {
            return nullptr;
        }
        const KeyHash hash = perfect_hash_key(key, hash_key);
        const HashDisplacement d = displacements[hash.bucket % displacements.size()];
        const PerfectHashEntry<V>& entry =
            entries[perfect_hash_slot(hash, d, static_cast<std::uint32_t>(entries.size()))];
        return entry.key == key ? &entry : nullptr;
    }
};

}  // namespace veldrix::config
