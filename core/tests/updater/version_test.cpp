#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "updater/version.h"

namespace veldrix::updater {
namespace {

UpdateError invalid(const std::string& text) {
    return UpdateError{UpdateError::InvalidVersion{text}};
}

TEST(ParseVersion, ReadsThreeNumbers) {
    struct Case {
        std::string text;
        Version expected;
    };
    const std::vector<Case> cases{
        {"1.0.15", {1, 0, 15}},    {"1.0.014", {1, 0, 14}},
        {" 1.0.15\n", {1, 0, 15}}, {"\u00a0\t1.2.3\r\v\f", {1, 2, 3}},
        {"+1.+0.+15", {1, 0, 15}}, {"18446744073709551615.0.0", {18446744073709551615ull, 0, 0}},
    };
    for (const auto& c : cases) {
        auto parsed = parse_version(c.text);
        ASSERT_TRUE(parsed.ok()) << c.text;
        EXPECT_EQ(*parsed, c.expected) << c.text;
    }
}

TEST(ParseVersion, RefusesWhatIsNotAVersionWithTheTextAsGiven) {
    const std::vector<std::string> cases{
        "v1.0.15", "1.0",     "1.0.15.1", "1.0.15-beta", "1..15",    "1.0.",
        ".1.0",    "1.-0.15", "1.+.15",   "1. 0.15",     "1.0.++15", "1.0.18446744073709551616",
        "۱.۰.۱۵",  "١.٠.١٥",  "",         " \n ",
    };
    for (const auto& text : cases) {
        auto parsed = parse_version(text);
        ASSERT_FALSE(parsed.ok()) << text;
        EXPECT_EQ(parsed.error(), invalid(text)) << text;
    }
}

TEST(IsNewerVersion, ComparesPartsAsNumbers) {
    struct Case {
        std::string candidate;
        bool newer;
    };
    const std::vector<Case> cases{
        {"1.0.15", true}, {"1.1.0", true},   {"2.0.0", true},    {"1.0.14", false},
        {"1.0.9", false}, {"0.9.99", false}, {"1.0.014", false}, {" 1.0.15\n", true},
    };
    for (const auto& c : cases) {
        auto newer = is_newer_version(c.candidate, "1.0.14");
        ASSERT_TRUE(newer.ok()) << c.candidate;
        EXPECT_EQ(*newer, c.newer) << c.candidate;
    }
}

TEST(IsNewerVersion, GivesTheCandidatesErrorFirst) {
    EXPECT_EQ(is_newer_version("1.0.15-beta", "1.0.14").error(), invalid("1.0.15-beta"));
    EXPECT_EQ(is_newer_version("x", "y").error(), invalid("x"));
    EXPECT_EQ(is_newer_version("1.0.15", "y").error(), invalid("y"));
}

}  // namespace
}  // namespace veldrix::updater
