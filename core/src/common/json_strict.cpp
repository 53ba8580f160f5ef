// The strict reader of the program's own files. The structure is walked here, without recursion so
// that deep nesting cannot exhaust the stack; every string and number token is decoded by the JSON
// library itself.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "common/json.h"
#include "common/text.h"

namespace veldrix::json {
namespace {

bool is_json_white_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool is_number_byte(char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// An object that repeats a key can be skipped like any value, but must not be read: it is kept as
// a binary value, a kind that JSON text never yields and that every reader refuses.
Value repeated_key_object(std::string_view key) {
    return Value::binary(std::vector<std::uint8_t>(key.begin(), key.end()));
}

class StrictParser {
public:
    explicit StrictParser(std::string_view text) : text_(text) {}

    Result<Value, ReadError> parse() {
        skip_white_space();
        for (;;) {
            std::optional<Value> value = start_value();
            if (failure_) {
                return fail(std::move(*failure_));
            }
            if (!value) {
                continue;  // a container was opened; its first value follows
            }
            // Place the value and close every container that it completes.
            for (;;) {
                if (open_.empty()) {
                    skip_white_space();
                    if (position_ != text_.size()) {
                        return fail(error_here("more than one JSON value"));
                    }
                    return std::move(*value);
                }
                add(open_.back(), std::move(*value));
                skip_white_space();
                const bool object = open_.back().value.is_object();
                if (at(',')) {
                    ++position_;
                    skip_white_space();
                    if (object && !read_key()) {
                        return fail(std::move(*failure_));
                    }
                    break;
                }
                if (at(object ? '}' : ']')) {
                    ++position_;
                    value = close();
                    continue;
                }
                return fail(error_here(object ? "expected ',' or '}'" : "expected ',' or ']'"));
            }
        }
    }

private:
    // An array or object being filled.
    struct Open {
        Value value;
        std::string key;  // in an object: the key whose value comes next
        std::unordered_set<std::string> keys;
        std::optional<std::string> repeated;
    };

    // Reads a scalar, or opens a container: nothing then, or the empty container when it closes at
    // once.
    std::optional<Value> start_value() {
        if (position_ == text_.size()) {
            failure_ = error_here("unexpected end of the text");
            return std::nullopt;
        }
        const char c = text_[position_];
        if (c == '{' || c == '[') {
            ++position_;
            open_.push_back(Open{c == '{' ? Value::object() : Value::array(), {}, {}, {}});
            skip_white_space();
            if (at(c == '{' ? '}' : ']')) {
                ++position_;
                return close();
            }
            if (c == '{') {
                read_key();
            }
            return std::nullopt;
        }
        if (c == '"') {
            return decode(string_end());
        }
        if (c == '-' || (c >= '0' && c <= '9')) {
            std::size_t end = position_;
            while (end < text_.size() && is_number_byte(text_[end])) {
                ++end;
            }
            return decode(end);
        }
        for (const std::string_view literal : {"true", "false", "null"}) {
            if (text_.substr(position_).starts_with(literal)) {
                return decode(position_ + literal.size());
            }
        }
        failure_ = error_here("unexpected byte " + std::to_string(static_cast<unsigned char>(c)));
        return std::nullopt;
    }

    // Where the string token at the current position ends (after its closing quote), or the end of
    // the text when it is not closed; the decoder reports that.
    std::size_t string_end() const {
        std::size_t end = position_ + 1;
        while (end < text_.size() && text_[end] != '"') {
            end += text_[end] == '\\' ? 2 : 1;
        }
        return std::min(end + 1, text_.size());
    }

    // The token up to end, decoded as the service's answers are.
    std::optional<Value> decode(std::size_t end) {
        auto value = detail::parse_text(text_.substr(position_, end - position_));
        if (!value) {
            failure_ = error_here(value.error().description);
            return std::nullopt;
        }
        position_ = end;
        return std::move(*value);
    }

    // Reads an object's key and its colon.
    bool read_key() {
        if (!at('"')) {
            failure_ = error_here("expected a key");
            return false;
        }
        std::optional<Value> key = decode(string_end());
        if (!key) {
            return false;
        }
        skip_white_space();
        if (!at(':')) {
            failure_ = error_here("expected ':'");
            return false;
        }
        ++position_;
        skip_white_space();
        Open& object = open_.back();
        object.key = key->get<std::string>();
        if (!object.keys.insert(object.key).second && !object.repeated) {
            object.repeated = object.key;
        }
        return true;
    }

    static void add(Open& container, Value value) {
        if (container.value.is_array()) {
            container.value.push_back(std::move(value));
        } else {
            container.value[container.key] = std::move(value);
        }
    }

    Value close() {
        Open closed = std::move(open_.back());
        open_.pop_back();
        if (closed.repeated) {
            return repeated_key_object(*closed.repeated);
        }
        return std::move(closed.value);
    }

    bool at(char c) const { return position_ < text_.size() && text_[position_] == c; }

    void skip_white_space() {
        while (position_ < text_.size() && is_json_white_space(text_[position_])) {
            ++position_;
        }
    }

    ReadError error_here(const std::string& what) const {
        return ReadError{"parse error at byte " + std::to_string(position_) + ": " + what};
    }

    std::string_view text_;
    std::size_t position_ = 0;
    std::vector<Open> open_;
    std::optional<ReadError> failure_;
};

}  // namespace

std::optional<std::string> repeated_key(const Value& value) {
    if (!value.is_binary()) {
        return std::nullopt;
    }
    const auto& bytes = value.get_binary();
    return std::string(bytes.begin(), bytes.end());
}

Result<Value, ReadError> parse_strict(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) {
        return fail(ReadError{"byte-order mark before the JSON value"});
    }
    if (!text::is_valid_utf8(text)) {
        return fail(ReadError{"the text is not valid UTF-8"});
    }
    return StrictParser(text).parse();
}

}  // namespace veldrix::json
