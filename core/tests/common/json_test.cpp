/*
 * Tests the JSON layer: parse_strict, parse_lenient, the two writers, the scalar readers and
 * RecordReader. The sample namespace defines two records, and read_sample runs text through
 * parse_strict and then the Record reader, so most cases check parsing and record reading
 * together. Failures come back as a ReadError value, and the tests search its description for a
 * telling substring rather than compare it whole.
 */
#include "common/json.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/text.h"

namespace veldrix::json {
namespace {

using namespace std::string_literals;

// A record with every field kind and presence, read the way the program's records are read.
namespace sample {

struct Item {
    std::int64_t id = 0;
    std::string name;
};

// The unused pointer parameter only picks this overload by type. The key list gives the array
// form's positions, id then name, and with no count given both elements are required, so the array
// form has exactly two.
Result<Item, ReadError> read_record(const Value& value, Item*) {
    RecordReader reader(value, "struct Item", {"id", "name"});
    Item out;
    reader.read("id", out.id);
    reader.read("name", out.name);
    if (auto done = reader.finish(); !done) {
        return fail(done.error());
    }
    return out;
}

enum class Colour { Red, Blue };

// Only the exact strings red and blue match. Null or any other value fails with unknown colour,
// which is also what a null colour field reports.
Result<Colour, ReadError> read_colour(const Value& value) {
    if (value == "red") {
        return Colour::Red;
    }
    if (value == "blue") {
        return Colour::Blue;
    }
    return fail(ReadError{"unknown colour"});
}

struct Record {
    std::string title;
    std::optional<std::string> note;
    std::vector<Item> items;
    std::optional<Item> extra;
    Colour colour = Colour::Red;
    std::vector<std::string> tags{"default"};
};

Result<Record, ReadError> read_record(const Value& value, Record*) {
    // The trailing 5 is the shortest array form accepted, so the defaulted tags may be left off;
    // the messages quote this as 5 to 6 elements.
    RecordReader reader(value, "struct Record",
                        {"title", "note", "items", "extra", "colour", "tags"}, 5);
    Record out;
    reader.read("title", out.title);
    // Optional turns a missing key or a null into nullopt, while a required field fails on either.
    reader.read("note", out.note, Presence::Optional);
    reader.read("items", out.items);
    reader.read("extra", out.extra, Presence::Optional);
    reader.read_with("colour", out.colour, Presence::Required, read_colour);
    // Defaulted keeps the initial default tag when the key is missing, but a null tags field still
    // fails as the wrong type.
    reader.read("tags", out.tags, Presence::Defaulted);
    if (auto done = reader.finish(); !done) {
        return fail(done.error());
    }
    return out;
}

}  // namespace sample

// Parse failures pass through unchanged, so tests see parse errors and record errors through one
// Result.
Result<sample::Record, ReadError> read_sample(std::string_view text) {
    auto value = parse_strict(text);
    if (!value) {
        return fail(value.error());
    }
    // The null Record pointer selects the Record overload of read_record.
    return read_record(*value, static_cast<sample::Record*>(nullptr));
}

TEST(ParseStrict, AcceptsOneValueWithJsonWhiteSpaceAround) {
    const std::vector<std::string> texts = {
        "{}",
        " \t\r\n{\"a\": 1} \t\r\n",
        "[{\"a\": 1}, {\"a\": 2}]",         // the same key in sibling objects
        "{\"a\": {\"a\": {\"a\": null}}}",  // the same key at different depths
        "{\"name\": \"سلام\u200cدنیا\"}",   // Persian text with a zero-width non-joiner
        "\"\\ud83d\\ude00\"",               // an escaped surrogate pair
        "null",
        "-0",
    };
    for (const auto& text : texts) {
        EXPECT_TRUE(parse_strict(text).ok()) << text;
    }
}

TEST(ParseStrict, RefusesWhatTheLocalFilesMustNotHold) {
    struct Case {
        std::string text;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"\xEF\xBB\xBF{}", "byte-order mark"},
        // A NUL byte does not end the text.
        {"0\0"s, "parse error"},
        {"{\"a\": 1}\0{anything}"s, "parse error"},
        {"{\"a\": 1}\0"s, "parse error"},
        {"\0{}"s, "parse error"},
        {"[1\0]"s, "parse error"},
        {"{\"a\": \"x\0y\"}"s, "parse error"},  // unescaped inside a string too
        {"{\"a\": \"\xC3\x28\"}", "not valid UTF-8"},
        {"{\"a\": \"\xED\xA0\x80\"}", "not valid UTF-8"},  // an encoded surrogate
        {"{\"a\": 1} \xFF", "not valid UTF-8"},
        {"{\"a\": \"\\ud800\"}", "surrogate"},
        {"{} x", "parse error"},
        {"{}{}", "parse error"},
        {"1 2", "parse error"},
        {"", "parse error"},
        {" \n", "parse error"},
        {"\f{}", "parse error"},        // not JSON white space
        {"{}\xC2\xA0", "parse error"},  // a no-break space is Unicode white space, not JSON's
        {"{\"a\": 1,}", "parse error"},
        {"{\"a\": 01}", "parse error"},
        {"{\"a\": NaN}", "parse error"},
        {"// note\n{}", "parse error"},
        {"{\"a\": \"line\nbreak\"}", "parse error"},
        {"{'a': 1}", "parse error"},
    };
    for (const auto& c : cases) {
        // parsed starts as a success, so if parse_strict threw, the ASSERT_FALSE below would still
        // fail on the leftover value.
        Result<Value, ReadError> parsed = Value{};
        EXPECT_NO_THROW(parsed = parse_strict(c.text)) << c.text;
        ASSERT_FALSE(parsed.ok()) << c.text;
        EXPECT_NE(parsed.error().description.find(c.reason), std::string::npos)
            << c.text << " -> " << parsed.error().description;
    }
}

// A repeated key makes the file unreadable only where a record reads it (see
// RecordReader.ReportsTheFirstFailureAsAValue): what a record skips is not looked at.
TEST(ParseStrict, WhatARecordSkipsCannotMakeTheFileUnreadable) {
    // These are the three required fields of Record, so only the skipped value could make the read
    // fail.
    const std::string valid = R"("title": "t", "items": [], "colour": "red")";
    const std::vector<std::string> skipped = {
        R"({"a": 1, "a": 2})",
        R"([1, [{"x": [], "y": 0, "x": []}]])",
        R"({"b": {"c": 1, "c": 2}})",
    };
    for (const auto& value : skipped) {
        auto read = read_sample("{\"IGNORED\": " + value + ", " + valid + "}");
        EXPECT_TRUE(read.ok()) << value << ": " << read.error().description;
    }
}

TEST(ParseStrict, SurvivesDeepNesting) {
    // A hundred thousand balanced brackets parse, and the same opening run with no closers fails
    // without bringing the test down.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_TRUE(parse_strict(deep).ok());
    EXPECT_FALSE(parse_strict(std::string(100000, '[')).ok());
}

// The local files and the service's answers read a number by one rule: one beyond the range of a
// double is no number, wherever it stands, and the whole text is unreadable.
TEST(ParseStrictAndLenient, ANumberBeyondADoubleMakesTheTextUnreadable) {
    const std::vector<std::string> beyond = {
        "1e400",
        "-1e400",
        "1E+309",
        "[1" + std::string(400, '0') + "]",
        R"({"IGNORED": {"n": [1e999]}, "title": "t"})",
    };
    // Each text goes through both parsers. The last one hides the overflow in a key the record
    // would skip, and it still fails.
    for (const auto& text : beyond) {
        for (const auto parse : {parse_strict, parse_lenient}) {
            const auto parsed = parse(text);
            ASSERT_FALSE(parsed.ok()) << text;
            EXPECT_NE(parsed.error().description.find("number overflow"), std::string::npos)
                << text << " -> " << parsed.error().description;
        }
    }
    const std::vector<std::pair<std::string, double>> within = {
        {"1.7976931348623157e308", 1.7976931348623157e308},
        {"-1.7976931348623157e308", -1.7976931348623157e308},
        {"1e-400", 0.0},  // too small for a double: it reads as zero
    };
    for (const auto& [text, number] : within) {
        for (const auto parse : {parse_strict, parse_lenient}) {
            const auto parsed = parse(text);
            ASSERT_TRUE(parsed.ok()) << text;
            EXPECT_EQ(parsed->get<double>(), number) << text;
        }
    }
}

TEST(ParseLenient, KeepsTheLastOfRepeatedKeys) {
    // Both the top-level a and the nested c keep their later value, whereas parse_strict keeps the
    // repeat for a record reader to refuse.
    auto parsed = parse_lenient("{\"a\": 1, \"b\": {\"c\": 1, \"c\": \"two\"}, \"a\": 3}");
    ASSERT_TRUE(parsed.ok());
    EXPECT_EQ((*parsed)["a"], 3);
    EXPECT_EQ((*parsed)["b"]["c"], "two");
}

TEST(ParseLenient, RefusesWhatIsNotOneJsonValue) {
    for (const std::string& text : {"{} x"s, ""s, "{\"a\":"s, "<html>"s, "{\"a\": \"\xC3\x28\"}"s,
                                    "9\0not json"s, "{}\0"s, "\xEF\xBB\xBF{}"s}) {
        Result<Value, ReadError> parsed = Value{};
        EXPECT_NO_THROW(parsed = parse_lenient(text)) << text;
        EXPECT_FALSE(parsed.ok()) << text;
    }
}

TEST(Write, PrettyAndCompactFormsKeepFieldOrderAndRawUtf8) {
    Value value = Value::object();
    // Assigning through operator[] on an object adds members in order, and the writers keep that
    // order.
    value["connected"] = false;
    value["applied"] = nullptr;
    value["servers"] = Value::array({"1.1.1.1", "8.8.8.8"});
    value["empty"] = Value::array();
    value["name"] = "اتصال \"A\"\\\t";
    value["nested"] = {{"guid", "{X}"}, {"n", -5}};
    // Members come out in insertion order, not sorted. Non-ASCII text stays raw while quote,
    // backslash and tab are escaped. The pretty form indents by two spaces, writes an empty array
    // as [] and ends without a newline.
    EXPECT_EQ(write_pretty(value),
              "{\n"
              "  \"connected\": false,\n"
              "  \"applied\": null,\n"
              "  \"servers\": [\n"
              "    \"1.1.1.1\",\n"
              "    \"8.8.8.8\"\n"
              "  ],\n"
              "  \"empty\": [],\n"
              "  \"name\": \"اتصال \\\"A\\\"\\\\\\t\",\n"
              "  \"nested\": {\n"
              "    \"guid\": \"{X}\",\n"
              "    \"n\": -5\n"
              "  }\n"
              "}");
    // The compact form has the same content with no space between tokens.
    EXPECT_EQ(
        write_compact(value),
        "{\"connected\":false,\"applied\":null,\"servers\":[\"1.1.1.1\",\"8.8.8.8\"],"
        "\"empty\":[],\"name\":\"اتصال \\\"A\\\"\\\\\\t\",\"nested\":{\"guid\":\"{X}\",\"n\":-5}}");
}

TEST(Write, ReplacesInvalidUtf8InsteadOfThrowing) {
    for (const std::string bad :
         {"a\xC3\x28", "\xF0\x9F\x98", "x\xC0\x80y", "\xED\xA0\x80", "\xFF"}) {
        Value value = {{bad, bad}};
        std::string compact;
        ASSERT_NO_THROW(compact = write_compact(value));
        const std::string repaired = text::repair_utf8(bad);
        // Keys and values alike come out as text::repair_utf8 would fix them, so writing never
        // throws on bad input.
        EXPECT_EQ(compact, "{\"" + repaired + "\":\"" + repaired + "\"}");
        EXPECT_NO_THROW(write_pretty(value));
    }
}

TEST(ReadInt64, AcceptsOnlyIntegersWrittenWithoutFractionOrExponent) {
    struct Case {
        std::string text;
        std::optional<std::int64_t> expected;
    };
    // Only integer text within int64 counts. 2^63 and above, or below -2^63, fails, and 5.0 and
    // 1e2 fail although their values are whole; -0 reads as 0.
    const std::vector<Case> cases = {
        {"0", 0},
        {"-5", -5},
        {"-0", 0},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", std::nullopt},
        {"18446744073709551616", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"5.0", std::nullopt},
        {"1e2", std::nullopt},
        {"1E2", std::nullopt},
        {"-0.0", std::nullopt},
        {"\"5\"", std::nullopt},
        {"true", std::nullopt},
        {"null", std::nullopt},
        {"[5]", std::nullopt},
    };
    for (const auto& c : cases) {
        auto value = parse_strict(c.text);
        // parse_strict must accept every text here, so any refusal comes from read_int64.
        ASSERT_TRUE(value.ok()) << c.text;
        auto read = read_int64(*value);
        if (c.expected) {
            ASSERT_TRUE(read.ok()) << c.text << ": " << read.error().description;
            EXPECT_EQ(*read, *c.expected);
        } else {
            EXPECT_FALSE(read.ok()) << c.text;
        }
    }
}

TEST(ReadScalars, TextAndBooleanAcceptOnlyTheirOwnKind) {
    const Value text = "x";
    const Value flag = true;
    const Value one = 1;
    const Value null = nullptr;
    // There is no coercion: 1 is neither text nor a boolean, and null is neither.
    EXPECT_EQ(read_text(text).value(), "x");
    EXPECT_FALSE(read_text(one).ok());
    EXPECT_FALSE(read_text(null).ok());
    EXPECT_TRUE(read_bool(flag).value());
    EXPECT_FALSE(read_bool(one).ok());
    EXPECT_FALSE(read_bool(null).ok());
    EXPECT_FALSE(read_bool(text).ok());
}

TEST(RecordReader, ReadsTheObjectForm) {
    // Key order is free and undeclared keys such as IGNORED are skipped. Keys are case-sensitive,
    // so Title is not title, and each items element may be an object or a positional array.
    auto read = read_sample(R"({
        "IGNORED": {"deep": [1, {"x": null}]},
        "items": [{"name": "b", "id": 2, "other": "x"}, [3, "c"]],
        "colour": "blue",
        "title": "عنوان",
        "Title": 5,
        "extra": null
    })");
    ASSERT_TRUE(read.ok()) << read.error().description;
    EXPECT_EQ(read->title, "عنوان");
    EXPECT_EQ(read->note, std::nullopt);
    ASSERT_EQ(read->items.size(), 2u);
    EXPECT_EQ(read->items[0].id, 2);
    EXPECT_EQ(read->items[0].name, "b");
    EXPECT_EQ(read->items[1].id, 3);
    EXPECT_EQ(read->items[1].name, "c");
    // A null optional record reads as absent, and the missing defaulted tags keep their initial
    // value.
    EXPECT_EQ(read->extra.has_value(), false);
    EXPECT_EQ(read->colour, sample::Colour::Blue);
    EXPECT_EQ(read->tags, std::vector<std::string>{"default"});
}

TEST(RecordReader, ReadsTheArrayForm) {
    // The array form follows the declared key order. Six elements fill every field, five leave
    // tags defaulted, and nulls make the optional fields absent.
    auto all = read_sample(R"(["t", "n", [], {"id": -1, "name": ""}, "red", ["a", "b"]])");
    ASSERT_TRUE(all.ok()) << all.error().description;
    EXPECT_EQ(all->note, "n");
    ASSERT_TRUE(all->extra.has_value());
    EXPECT_EQ(all->extra->id, -1);
    EXPECT_EQ(all->tags, (std::vector<std::string>{"a", "b"}));

    auto without_defaulted = read_sample(R"(["t", null, [], null, "red"])");
    ASSERT_TRUE(without_defaulted.ok()) << without_defaulted.error().description;
    EXPECT_EQ(without_defaulted->tags, std::vector<std::string>{"default"});
}

TEST(RecordReader, ReportsTheFirstFailureAsAValue) {
    struct Case {
        std::string text;
        std::string description;
    };
    // The reader stops at the first failure and prefixes its path: the record name, the field,
    // then the element index, with one reader's path nested in another's. A key repeated among the
    // record's own members fails even when the record never reads it, as IGNORED shows, while
    // repeats inside skipped values do not.
    const std::vector<Case> cases = {
        {"null", "invalid type: null, expected struct Record"},
        {"5", "invalid type: an integer, expected struct Record"},
        {"\"title\"", "invalid type: a string, expected struct Record"},
        {"true", "invalid type: a boolean, expected struct Record"},
        {R"(["t", null, [], null])",
         "invalid length 4, expected struct Record with 5 to 6 elements"},
        {R"(["t", null, [], null, "red", [], 7])",
         "invalid length 7, expected struct Record with 5 to 6 elements"},
        {R"({"title": "t", "items": [[1]], "colour": "red"})",
         "struct Record: field \"items\": element 0: invalid length 1, expected struct Item with 2 "
         "elements"},
        {R"({"items": [], "colour": "red"})", "struct Record: missing field \"title\""},
        {R"({"TITLE": "t", "items": [], "colour": "red"})",
         "struct Record: missing field \"title\""},
        {R"({"title": null, "items": [], "colour": "red"})",
         "struct Record: field \"title\": expected a string, found null"},
        {R"({"title": "t", "items": null, "colour": "red"})",
         "struct Record: field \"items\": expected an array, found null"},
        {R"({"title": "t", "items": [], "colour": "red", "tags": null})",
         "struct Record: field \"tags\": expected an array, found null"},
        {R"({"title": "t", "items": [], "colour": "red", "tags": ["a", null]})",
         "struct Record: field \"tags\": element 1: expected a string, found null"},
        {R"({"title": "t", "items": [{"id": 1, "name": "a"}, {"id": "2", "name": "b"}], "colour": "red"})",
         "struct Record: field \"items\": element 1: struct Item: field \"id\": expected an "
         "integer, "
         "found a string"},
        {R"({"title": "t", "items": [{"id": 5.0, "name": "a"}], "colour": "red"})",
         "struct Item: field \"id\": expected an integer without fraction or exponent"},
        {R"({"title": "t", "items": [], "colour": "green"})",
         "struct Record: field \"colour\": unknown colour"},
        {R"({"title": "t", "items": [], "colour": null})",
         "struct Record: field \"colour\": unknown colour"},
        {R"({"title": "t", "items": [], "colour": "red", "extra": "x"})",
         "struct Record: field \"extra\": invalid type: a string, expected struct Item"},
        {R"({"title": "t", "note": 1, "items": [], "colour": "red"})",
         "struct Record: field \"note\": expected a string, found an integer"},
        // What parse_strict keeps for a repeated key, once read.
        {R"({"title": "t", "items": [], "colour": "red", "title": "u"})",
         "invalid type: an object that repeats the key \"title\", expected struct Record"},
        {R"({"title": "t", "items": [], "colour": "red", "IGNORED": 1, "IGNORED": 2})",
         "repeats the key \"IGNORED\""},
        {R"({"title": "t", "colour": "red", "items": [{"id": 1, "name": "a", "id": 2}]})",
         "field \"items\": element 0: invalid type: an object that repeats the key \"id\""},
        {R"({"title": "t", "colour": "red", "items": [], "tags": [{"a": 1, "a": 1}]})",
         "field \"tags\": element 0: expected a string, found an object that repeats the key"},
    };
    for (const auto& c : cases) {
        Result<sample::Record, ReadError> read = sample::Record{};
        EXPECT_NO_THROW(read = read_sample(c.text)) << c.text;
        ASSERT_FALSE(read.ok()) << c.text;
        EXPECT_NE(read.error().description.find(c.description), std::string::npos)
            << c.text << "\n  got: " << read.error().description;
    }
}

TEST(RecordReader, AnUndeclaredKeyIsAFailureNotACrash) {
    const Value value = {{"id", 1}};
    RecordReader reader(value, "struct Item", {"id"});
    std::string out;
    // Reading a key missing from the declared list fails the reader instead of aborting.
    reader.read("name", out);
    ASSERT_TRUE(reader.failed());
    // After a failure, find returns null even for id, which is declared and present.
    EXPECT_EQ(reader.find("id"), nullptr);  // nothing more is read after a failure
    EXPECT_NE(reader.finish().error().description.find("\"name\""), std::string::npos);
}

TEST(RecordReader, LaterReadsKeepTheFirstFailure) {
    const Value value = Value::object();
    RecordReader reader(value, "struct Item", {"id", "name"});
    std::int64_t id = 7;
    std::string name = "kept";
    reader.read("id", id);
    reader.read("name", name);
    // Both fields are missing, but finish, called twice, reports only the first, and the failed
    // reader leaves name untouched.
    ASSERT_FALSE(reader.finish().ok());
    EXPECT_EQ(reader.finish().error().description, "struct Item: missing field \"id\"");
    EXPECT_EQ(name, "kept");
}

}  // namespace
}  // namespace veldrix::json
