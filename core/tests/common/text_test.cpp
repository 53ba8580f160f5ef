/*
 * Tests the text helpers: UTF-8 repair and validation, and conversion between UTF-8 and UTF-16
 * with either replacement or strict refusal. It also covers trimming by the Unicode White_Space
 * property, splitting, percent-decoding, ASCII lowering and URL scheme extraction. The repair
 * table serves two checks, because a string is valid exactly when repair leaves it unchanged. Most
 * tests loop over a table and print the input when a case fails.
 */
#include "common/text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veldrix::text {
namespace {

// The three UTF-8 bytes of U+FFFD.
const std::string kReplacement = "\xEF\xBF\xBD";

// Builds count copies of U+FFFD, so each expected string shows how many substitutions its case
// makes.
std::string replaced(int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        out += kReplacement;
    }
    return out;
}

// An input paired with its repaired form. For example, 0xC0 can never start a valid sequence, so
// in C0 80 each byte is its own subpart and two U+FFFD result. In E2 82 x the cut-short lead and
// its one continuation become a single U+FFFD.
struct RepairCase {
    std::string input;
    std::string repaired;
};

// Each maximal subpart of an ill-formed sequence becomes one U+FFFD.
const std::vector<RepairCase> kRepairCases = {
    {"", ""},
    {"plain ascii", "plain ascii"},
    {"سلام دنیا", "سلام دنیا"},
    {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},  // U+1F600
    {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},  // U+10FFFF
    {"a\x80z", "a" + replaced(1) + "z"},       // a lone continuation byte
    {"\xC0\x80", replaced(2)},                 // overlong NUL
    {"\xE0\x80\x80", replaced(3)},             // overlong three-byte form
    {"\xED\xA0\x80", replaced(3)},             // an encoded high surrogate
    {"\xF4\x90\x80\x80", replaced(4)},         // beyond U+10FFFF
    {"\xF5\x80", replaced(2)},
    {"\xFF\xFE", replaced(2)},
    {"\xE2\x82", replaced(1)},  // truncated at the end
    {"\xF0\x9F\x98", replaced(1)},
    {"\xE2\x82x", replaced(1) + "x"},
    {"\xD8\xB3\xD8", "\xD8\xB3" + replaced(1)},  // Persian letter, then a cut one
    // The example of the Unicode standard (U+FFFD substitution of maximal subparts).
    {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
     "a" + replaced(3) + "b" + replaced(1) + "c" + replaced(2) + "d"},
};

TEST(Utf8, ValidityAndRepair) {
    for (const auto& c : kRepairCases) {
        EXPECT_EQ(repair_utf8(c.input), c.repaired) << c.input;
        // Validity is not listed separately: a case counts as valid only when repair changed
        // nothing.
        EXPECT_EQ(is_valid_utf8(c.input), c.input == c.repaired) << c.input;
    }
}

TEST(Utf8ToUtf16, EncodesEveryPlaneAndReplacesInvalidBytes) {
    EXPECT_EQ(utf8_to_utf16("سلام"), u"سلام");
    EXPECT_EQ(utf8_to_utf16("a\xF0\x9F\x98\x80"), u"a\U0001F600");
    // A code point above U+FFFF needs a surrogate pair, so it takes two UTF-16 units.
    EXPECT_EQ(utf8_to_utf16("\xF0\x9F\x98\x80").size(), 2u);
    // Each byte of the overlong form becomes its own U+FFFD, as in the repair table.
    EXPECT_EQ(utf8_to_utf16("x\xC0\x80y"), u"x\uFFFD\uFFFDy");
    // An encoded surrogate gives three replacement units, not a surrogate unit.
    EXPECT_EQ(utf8_to_utf16("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");
    EXPECT_EQ(utf8_to_utf16(""), u"");
}

TEST(Utf16ToUtf8, ReplacesOrRefusesUnpairedSurrogates) {
    struct Case {
        std::u16string input;
        std::string lossy;
        bool valid;
    };
    // In the last case, the first 0xD83D is followed by another high surrogate, so only that one
    // is replaced, and the second pairs with 0xDE00 to form U+1F600. A low before a high, as in
    // the case above it, leaves both unpaired and gives two replacements.
    const std::vector<Case> cases = {
        {u"", "", true},
        {u"ایران", "ایران", true},
        {u"\u200C", "\xE2\x80\x8C", true},
        {u"\U0001F600", "\xF0\x9F\x98\x80", true},
        {u"\U0010FFFF", "\xF4\x8F\xBF\xBF", true},
        {std::u16string{u'a', char16_t(0xD800)}, "a" + replaced(1), false},
        {std::u16string{char16_t(0xDC00), u'b'}, replaced(1) + "b", false},
        {std::u16string{char16_t(0xD83D), u'x'}, replaced(1) + "x", false},
        {std::u16string{char16_t(0xDE00), char16_t(0xD83D)}, replaced(2), false},
        {std::u16string{char16_t(0xD83D), char16_t(0xD83D), char16_t(0xDE00)},
         replaced(1) + "\xF0\x9F\x98\x80", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf16_to_utf8(c.input), c.lossy);
        std::string strict;
        // The lossy form always produces text, while the strict form returns false on any unpaired
        // surrogate.
        EXPECT_EQ(utf16_to_utf8_strict(c.input, strict), c.valid) << c.lossy;
        // The strict output is compared only on success, because these cases set no expectation
        // for it after a refusal.
        if (c.valid) {
            EXPECT_EQ(strict, c.lossy);
        }
    }
}

TEST(Utf16RoundTrip, PersianTextSurvivesBothWays) {
    const std::string text = "کاربر\u200cگرامی، اتصال برقرار شد 😀";
    std::string back;
    // The round trip through UTF-16 must keep the non-joiner and the emoji, which needs a
    // surrogate pair.
    ASSERT_TRUE(utf16_to_utf8_strict(utf8_to_utf16(text), back));
    EXPECT_EQ(back, text);
}

TEST(Trim, RemovesUnicodeWhiteSpaceFromBothEnds) {
    struct Case {
        std::string input;
        std::string trimmed;
    };
    // Trimming stops at the first byte that does not belong to a white-space character, so in "a
    // \x80" the space stays because it is no longer at an end.
    const std::vector<Case> cases = {
        {"", ""},
        {" \t\n\v\f\r", ""},
        {"  a b  ", "a b"},
        {"\t1.1.1.1\r\n", "1.1.1.1"},
        {"\xC2\x85x\xC2\xA0", "x"},                      // U+0085, U+00A0
        {"\xE1\x9A\x80x\xE2\x80\x80", "x"},              // U+1680, U+2000
        {"\xE2\x80\x8Ax\xE2\x80\xA8\xE2\x80\xA9", "x"},  // U+200A, U+2028, U+2029
        {"\xE2\x80\xAFx\xE2\x81\x9F\xE3\x80\x80", "x"},  // U+202F, U+205F, U+3000
        {"\xE3\x80\x80 سلام \xE2\x80\x89", "سلام"},
        // Not White_Space: zero-width space, zero-width non-joiner, byte-order mark.
        {"\xE2\x80\x8Bx", "\xE2\x80\x8Bx"},
        {"x\xE2\x80\x8C", "x\xE2\x80\x8C"},
        {"\xEF\xBB\xBFx", "\xEF\xBB\xBFx"},
        {" \xFF ", "\xFF"},  // bad bytes are kept
        {"a \x80", "a \x80"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(trim(c.input), c.trimmed) << c.input;
    }
}

TEST(WhiteSpace, FollowsTheUnicodeProperty) {
    // U+2000 through U+200A form one range, checked at both ends and at U+2005 in the middle.
    for (char32_t c : {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x2000, 0x2005,
                       0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000}) {
        EXPECT_TRUE(is_unicode_white_space(c)) << std::hex << static_cast<unsigned>(c);
    }
    // These are the neighbours just outside each range, such as 0x08 and 0x0E around 0x09–0x0D and
    // 0x84 and 0x86 around 0x85, plus U+180E, which is not counted as white space.
    for (char32_t c : {0x00, 0x08, 0x0E, 0x1F, 0x21, 0x84, 0x86, 0x180E, 0x1FFF, 0x200B, 0x200C,
                       0x2027, 0x202A, 0x2060, 0x3001, 0xFEFF}) {
        EXPECT_FALSE(is_unicode_white_space(c)) << std::hex << static_cast<unsigned>(c);
    }
}

TEST(Split, KeepsEmptyPiecesBetweenAnySeparators) {
    using Pieces = std::vector<std::string_view>;
    // Splitting an empty string gives one empty piece, not an empty list.
    EXPECT_EQ(split("", ","), Pieces{""});
    EXPECT_EQ(split("a", ","), Pieces{"a"});
    EXPECT_EQ(split("a,,b", ","), (Pieces{"a", "", "b"}));
    // Each character of the second argument is a separator on its own, so ",a; b," cuts at ',' ';'
    // ' ' ',' into "", "a", "", "b", "".
    EXPECT_EQ(split(",a; b,", ", ;"), (Pieces{"", "a", "", "b", ""}));
}

TEST(PercentDecode, DecodesCompleteEscapesAndKeepsTheRest) {
    // Invalid UTF-8 such as "%FF" comes out as the byte: repairing is the caller's choice.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a%20b", "a b"},     {"%2f%2F", "//"}, {"%D8%A7", "\xD8\xA7"},
        {"%FF", "\xFF"},      {"100%", "100%"}, {"%4", "%4"},
        {"%zz%4g", "%zz%4g"}, {"%%41", "%A"},   {"+", "+"},
    };
    // In "%%41" the first % has no two hex digits after it, so it stays and %41 then decodes to A;
    // "+" is not turned into a space.
    for (const auto& [input, decoded] : cases) {
        EXPECT_EQ(percent_decode(input), decoded) << input;
    }
}

TEST(AsciiLower, LowersAsciiLettersOnly) {
    // Only A to Z change, while '@', '[', '`' and '{', which sit right next to the letter ranges,
    // stay as they are.
    EXPECT_EQ(ascii_lower("HTTPS+Ab-09.Z@[`{"), "https+ab-09.z@[`{");
    EXPECT_EQ(ascii_lower("\xC3\x84\xD8\xA7"), "\xC3\x84\xD8\xA7");  // bytes beyond ASCII stay
    EXPECT_EQ(ascii_lower(""), "");
}

TEST(UrlScheme, IsALetterThenLettersDigitsPlusMinusOrDotBeforeTheFirstColon) {
    const std::vector<std::pair<std::string_view, std::string_view>> cases = {
        {"HTTPS://example.com", "HTTPS"},
        {"veldrix://auth?a:b", "veldrix"},
        {"a+b-c.9:x", "a+b-c.9"},
        {"mailto:", "mailto"},
        {":no", ""},
        {"9p://host", ""},
        {"no scheme:here", ""},
        {"path/then:colon", ""},
        {"noColon", ""},
        {"", ""},
    };
    // The scheme ends at the first colon and must start with a letter. A space or '/' before the
    // colon, a leading digit or no colon at all gives an empty result.
    for (const auto& [input, scheme] : cases) {
        EXPECT_EQ(url_scheme(input), scheme) << input;
    }
}

}  // namespace
}  // namespace veldrix::text
