/*
 * Checks uuid_v4, uuid_v4_simple and the is_uuid_v4 recogniser. Every generated id must pass the
 * recogniser, and 1000 draws must all differ. The simple form is checked by putting hyphens back
 * at the 8-4-4-4-12 positions and reusing the same recogniser, so both forms are held to one rule.
 */
#include "common/uuid.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace veldrix {
namespace {

TEST(Uuid, HyphenatedFormIsVersion4Variant1) {
    std::set<char> variants;
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        const std::string id = uuid_v4();
        ASSERT_TRUE(is_uuid_v4(id)) << id;
        // Index 19 is the first digit of the fourth group, whose top bits carry the variant.
        variants.insert(id[19]);
        seen.insert(id);
    }
    // Any duplicate among the 1000 draws would make the set smaller.
    EXPECT_EQ(seen.size(), 1000u);
    // The variant's free bit is random too: all four digits turn up.
    EXPECT_EQ(variants, (std::set<char>{'8', '9', 'a', 'b'}));
}

TEST(Uuid, SimpleFormIsTheSameWithoutHyphens) {
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        const std::string id = uuid_v4_simple();
        ASSERT_EQ(id.size(), 32u);
        // Rebuilding the hyphenated layout lets is_uuid_v4 check the version and variant digits of
        // the simple form.
        const std::string hyphenated = id.substr(0, 8) + "-" + id.substr(8, 4) + "-" +
                                       id.substr(12, 4) + "-" + id.substr(16, 4) + "-" +
                                       id.substr(20);
        ASSERT_TRUE(is_uuid_v4(hyphenated)) << id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 1000u);
}

TEST(Uuid, RecognisesOnlyTheLowerCaseVersion4Form) {
    struct Case {
        const char* text;
        bool valid;
    };
    // The version digit at index 14 must be 4 and index 19 one of 8, 9, a or b. Upper case,
    // lengths of 35 or 37, braces, a missing hyphen, an underscore, a non-hex g and a leading
    // space are all refused.
    const Case cases[] = {
        {"123e4567-e89b-42d3-a456-426614174000", true},
        {"00000000-0000-4000-8000-000000000000", true},
        {"ffffffff-ffff-4fff-bfff-ffffffffffff", true},
        {"123E4567-E89B-42D3-A456-426614174000", false},  // upper case
        {"123e4567-e89b-12d3-a456-426614174000", false},  // version 1
        {"123e4567-e89b-42d3-c456-426614174000", false},  // variant 2
        {"123e4567-e89b-42d3-7456-426614174000", false},  // variant 0
        {"123e4567e89b42d3a456426614174000", false},
        {"{123e4567-e89b-42d3-a456-426614174000}", false},
        {"123e4567-e89b-42d3-a456-42661417400", false},
        {"123e4567-e89b-42d3-a456-4266141740000", false},
        {"123e4567_e89b-42d3-a456-426614174000", false},
        {"123e4567-e89b-42d3-a456-42661417400g", false},
        {" 23e4567-e89b-42d3-a456-426614174000", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_uuid_v4(c.text), c.valid) << c.text;
    }
}

}  // namespace
}  // namespace veldrix
