#include "perfect_hash_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veldrix::asset_embedder {
namespace {

// Builds the table the generated code would hold and looks every key up through the program's own
// lookup (config::PerfectHashMap).
void expect_every_key_found(const std::vector<std::string>& keys) {
    auto layout = build_perfect_hash(keys);
    ASSERT_TRUE(layout) << layout.error();
    ASSERT_EQ(layout->slots.size(), keys.size());
    std::vector<config::PerfectHashEntry<std::size_t>> entries;
    for (std::size_t key : layout->slots) {
        entries.push_back({keys[key], key});
    }
    const config::PerfectHashMap<std::size_t> map{layout->hash_key, layout->displacements, entries};
    for (std::size_t k = 0; k < keys.size(); ++k) {
        const auto* found = map.find(keys[k]);
        ASSERT_NE(found, nullptr) << keys[k];
        EXPECT_EQ(found->value, k);
    }
    EXPECT_EQ(map.find("/not-a-key"), nullptr);
}

TEST(PerfectHashBuilder, EveryKeyGetsASlotOfItsOwn) {
    for (std::size_t count : {1, 2, 4, 5, 6, 17, 64, 300}) {
        std::vector<std::string> keys;
        for (std::size_t i = 0; i < count; ++i) {
            keys.push_back("/assets/file-" + std::to_string(i * 7919) + ".js");
        }
        expect_every_key_found(keys);
    }
    expect_every_key_found({"/index.html", "/INDEX.HTML", "/Index.html", "", "/"});
}

TEST(PerfectHashBuilder, TheSameKeysGiveTheSameLayout) {
    const std::vector<std::string> keys = {"/index.html", "/assets/a.js", "/assets/a.css",
                                           "/assets/logo.png"};
    auto first = build_perfect_hash(keys);
    auto second = build_perfect_hash(keys);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->hash_key, second->hash_key);
    EXPECT_EQ(first->slots, second->slots);
}

TEST(PerfectHashBuilder, NoKeysGiveAnEmptyTableAndRepeatedKeysFail) {
    auto empty = build_perfect_hash({});
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->displacements.empty());
    EXPECT_TRUE(empty->slots.empty());

    auto repeated = build_perfect_hash({"/a", "/b", "/a"});
    ASSERT_FALSE(repeated);
    EXPECT_NE(repeated.error().find("/a"), std::string::npos);
}

}  // namespace
}  // namespace veldrix::asset_embedder
