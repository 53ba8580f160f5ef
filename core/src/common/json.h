#pragma once
// JSON for the service's answers and for the program's own files.
//
// Writing: the local files use the two-space pretty form, the helper's result file and request
// bodies the compact form; keys stay in field order (ordered_json) and UTF-8 text is written raw.
//
// Reading has two entry points. Both refuse a byte-order mark and anything but JSON white space
// (blank, tab, LF, CR) around the one value; a NUL byte ends nothing. Both read every string and
// number the same way (detail::parse_text): a number beyond the range of a double is no number,
// and the whole text is unreadable.
//  - parse_strict: the local files; valid UTF-8. An object that gives a key twice is kept as a
//    value that every reader refuses (see repeated_key), so it makes a file unreadable only where
//    a record reads it, not inside a value that a record skips.
//  - parse_lenient: the service's answers. A repeated key keeps its last value.
// Both return the value, never throw. A record is then read from the value with RecordReader.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "result.h"

namespace veldrix::json {

using Value = nlohmann::ordered_json;

struct ReadError {
    std::string description;  // one line, English, for logs and tests; never shown to the user
};

Result<Value, ReadError> parse_strict(std::string_view text);
Result<Value, ReadError> parse_lenient(std::string_view text);

namespace detail {

// The JSON library's reading of a text, its failure as a ReadError instead of an exception:
// parse_lenient reads a whole answer with it, parse_strict each string and number.
Result<Value, ReadError> parse_text(std::string_view text);

}  // namespace detail

// The key that an object read by parse_strict gave twice, when the value is such an object.
std::optional<std::string> repeated_key(const Value& value);

// dump(2) and dump(); text that is not valid UTF-8 is written with U+FFFD in place of the bad bytes
// instead of throwing.
std::string write_pretty(const Value& value);
std::string write_compact(const Value& value);

// How a field may be given.
enum class Presence {
    Required,  // key present, value of the field's kind (null fails)
    Optional,  // absent or null gives nothing; otherwise read by the field's kind
    Defaulted  // absent gives the default already in the output; null fails
};

// Reads one record from an object or from an array of its field values in field order.
// In object form keys match byte for byte, keys the record lacks are skipped unseen, and a
// required field without an entry fails. In array form element i is field i; the array must hold
// from min_array_size (defaults to all fields) up to max_array_size (defaults to all fields)
// elements; missing trailing elements are read as absent, and fields beyond max_array_size are
// given only in object form. Any other JSON kind is not a record.
//
// The first failure is kept and later reads do nothing, so a record reads as a plain sequence:
//     RecordReader r(value, "struct AllowedIp", {"id", "ip_address"});
//     AllowedIp out;
//     r.read("id", out.id);
//     r.read("ip_address", out.ip_address);
//     return r.finish(std::move(out));
//
// Field kinds by the output's type: std::string (a JSON string), std::int64_t (a number written
// without fraction or exponent within the signed 64-bit range), bool, std::optional<X> (with
// Presence::Optional), std::vector<X> (a JSON array; every element read as X), and any record type
// R for which `Result<R, ReadError> read_record(const Value&, R*)` is found by argument-dependent
// lookup (its namespace). A custom kind is read with read_with(key, presence, function).
//
// A failure's description names the record as given: "invalid type: null, expected struct X",
// "invalid length 5, expected struct X with 6 elements", "struct X: missing field \"id\"",
// "struct X: field \"id\": <the field's own failure>". A key that is not among the fields fails the
// record too.
class RecordReader {
public:
    RecordReader(const Value& value, std::string record_name,
                 std::initializer_list<std::string_view> fields,
                 std::optional<std::size_t> min_array_size = std::nullopt,
                 std::optional<std::size_t> max_array_size = std::nullopt);

    template <class T>
    void read(std::string_view key, T& out, Presence presence = Presence::Required);

    // Reads a field with a caller's rule: `reader(const Value&) -> Result<T, ReadError>`.
    // The reader is not called for an absent field or (Optional) a null value.
    template <class T, class Reader>
    void read_with(std::string_view key, T& out, Presence presence, Reader&& reader);

    // The value at key: nullptr when absent (or after a failure).
    const Value* find(std::string_view key);

    Status<ReadError> finish() const;
    // The record read, or the first failure: `return reader.finish(std::move(out));`.
    template <class R>
    Result<R, ReadError> finish(R record) const;
    bool failed() const { return failure_.has_value(); }

private:
    // Fails the record; the record's name is put before the description.
    void set_failure(std::string description);
    void fail_with(std::string full_description);
    void fail_field(std::string_view key, const ReadError& cause);
    void fail_missing(std::string_view key);

    const Value& value_;
    std::string record_name_;
    std::vector<std::string_view> fields_;
    std::optional<ReadError> failure_;
};

// Field kinds, also usable on their own (a list element, a nested value).
Result<std::string, ReadError> read_text(const Value& value);
Result<std::int64_t, ReadError> read_int64(const Value& value);
Result<bool, ReadError> read_bool(const Value& value);

}  // namespace veldrix::json

#include "json_record_impl.h"
