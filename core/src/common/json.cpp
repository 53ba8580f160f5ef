#include "common/json.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

namespace veldrix::json {
namespace {

ReadError error(std::string description) {
    return ReadError{std::move(description)};
}

std::string kind_name(const Value& value) {
    switch (value.type()) {
        case Value::value_t::null:
            return "null";
        case Value::value_t::boolean:
            return "a boolean";
        case Value::value_t::number_integer:
        case Value::value_t::number_unsigned:
            return "an integer";
        case Value::value_t::number_float:
            return "a floating-point number";
        case Value::value_t::string:
            return "a string";
        case Value::value_t::array:
            return "an array";
        case Value::value_t::object:
            return "an object";
        case Value::value_t::binary:
            return "an object that repeats the key \"" + repeated_key(value).value_or("") + "\"";
        default:
            return "a value of another kind";
    }
}

std::string length_expectation(std::size_t min, std::size_t max) {
    if (min == max) {
        return std::to_string(max) + " elements";
    }
    return std::to_string(min) + " to " + std::to_string(max) + " elements";
}

}  // namespace

Result<Value, ReadError> parse_lenient(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) {
        return fail(error("byte-order mark before the JSON value"));
    }
    // The library would take a NUL byte for the end of the text.
    if (const auto nul = text.find('\0'); nul != std::string_view::npos) {
        return fail(error("parse error at byte " + std::to_string(nul) + ": a NUL byte"));
    }
    return detail::parse_text(text);
}

std::string write_pretty(const Value& value) {
    return value.dump(2, ' ', false, Value::error_handler_t::replace);
}

std::string write_compact(const Value& value) {
    return value.dump(-1, ' ', false, Value::error_handler_t::replace);
}

Result<std::string, ReadError> read_text(const Value& value) {
    if (!value.is_string()) {
        return fail(error("expected a string, found " + kind_name(value)));
    }
    return value.get<std::string>();
}

Result<std::int64_t, ReadError> read_int64(const Value& value) {
    switch (value.type()) {
        case Value::value_t::number_integer:
            return value.get<std::int64_t>();
        case Value::value_t::number_unsigned: {
            const auto number = value.get<std::uint64_t>();
            if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                return fail(error("integer " + std::to_string(number) +
                                  " is outside the signed 64-bit range"));
            }
            return static_cast<std::int64_t>(number);
        }
        case Value::value_t::number_float:
            // Written with a fraction or an exponent, or beyond 64 bits.
            return fail(
                error("expected an integer without fraction or exponent within the signed 64-bit "
                      "range, found " +
                      value.dump()));
        default:
            return fail(error("expected an integer, found " + kind_name(value)));
    }
}

Result<bool, ReadError> read_bool(const Value& value) {
    if (!value.is_boolean()) {
        return fail(error("expected a boolean, found " + kind_name(value)));
    }
    return value.get<bool>();
}

namespace detail {

// Gives the parse error's own text; a parse of a std::string_view cannot fail otherwise. A number
// beyond the range of a double is such an error (out_of_range), never an infinity.
Result<Value, ReadError> parse_text(std::string_view text) {
    try {
        return Value::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception& e) {
        return fail(error(e.what()));
    }
}

ReadError element_failure(std::size_t index, const ReadError& cause) {
    return error("element " + std::to_string(index) + ": " + cause.description);
}

ReadError not_an_array(const Value& value) {
    return error("expected an array, found " + kind_name(value));
}

}  // namespace detail

RecordReader::RecordReader(const Value& value, std::string record_name,
                           std::initializer_list<std::string_view> fields,
                           std::optional<std::size_t> min_array_size,
                           std::optional<std::size_t> max_array_size)
    : value_(value), record_name_(std::move(record_name)), fields_(fields) {
    if (value_.is_object()) {
        return;
    }
    if (!value_.is_array()) {
        fail_with("invalid type: " + kind_name(value_) + ", expected " + record_name_);
        return;
    }
    const std::size_t max = std::min(max_array_size.value_or(fields_.size()), fields_.size());
    const std::size_t min = std::min(min_array_size.value_or(max), max);
    if (value_.size() < min || value_.size() > max) {
        fail_with("invalid length " + std::to_string(value_.size()) + ", expected " + record_name_ +
                  " with " + length_expectation(min, max));
    }
}

const Value* RecordReader::find(std::string_view key) {
    if (failed()) {
        return nullptr;
    }
    const auto field = std::find(fields_.begin(), fields_.end(), key);
    if (field == fields_.end()) {
        set_failure("no field named \"" + std::string(key) + "\" is declared");
        return nullptr;
    }
    if (value_.is_object()) {
        const auto entry = value_.find(key);
        return entry == value_.end() ? nullptr : &*entry;
    }
    const auto index = static_cast<std::size_t>(field - fields_.begin());
    return index < value_.size() ? &value_[index] : nullptr;
}

Status<ReadError> RecordReader::finish() const {
    if (failure_) {
        return fail(*failure_);
    }
    return {};
}

void RecordReader::set_failure(std::string description) {
    fail_with(record_name_ + ": " + description);
}

void RecordReader::fail_with(std::string full_description) {
    if (!failure_) {
        failure_ = ReadError{std::move(full_description)};
    }
}

void RecordReader::fail_field(std::string_view key, const ReadError& cause) {
    set_failure("field \"" + std::string(key) + "\": " + cause.description);
}

void RecordReader::fail_missing(std::string_view key) {
    set_failure("missing field \"" + std::string(key) + "\"");
}

}  // namespace veldrix::json
