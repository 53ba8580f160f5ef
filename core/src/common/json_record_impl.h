#pragma once
// RecordReader's template members; included by json.h only.

#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace veldrix::json {
namespace detail {

template <class T>
inline constexpr bool is_optional_v = false;
template <class T>
inline constexpr bool is_optional_v<std::optional<T>> = true;

template <class T>
inline constexpr bool is_vector_v = false;
template <class T, class A>
inline constexpr bool is_vector_v<std::vector<T, A>> = true;

ReadError element_failure(std::size_t index, const ReadError& cause);
ReadError not_an_array(const Value& value);

// Reads a value by the kind of T (see RecordReader).
template <class T>
Result<T, ReadError> read_kind(const Value& value) {
    if constexpr (std::is_same_v<T, std::string>) {
        return read_text(value);
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
        return read_int64(value);
    } else if constexpr (std::is_same_v<T, bool>) {
        return read_bool(value);
    } else if constexpr (is_optional_v<T>) {
        if (value.is_null()) {
            return T{};
        }
        auto inner = read_kind<typename T::value_type>(value);
        if (!inner) {
            return fail(std::move(inner).error());
        }
        return T{std::move(inner).value()};
    } else if constexpr (is_vector_v<T>) {
        if (!value.is_array()) {
            return fail(not_an_array(value));
        }
        T items;
        items.reserve(value.size());
        for (std::size_t i = 0; i < value.size(); ++i) {
            auto item = read_kind<typename T::value_type>(value[i]);
            if (!item) {
                return fail(element_failure(i, item.error()));
            }
            items.push_back(std::move(item).value());
        }
        return items;
    } else {
        // A record type: its reader is found in its own namespace.
        return read_record(value, static_cast<T*>(nullptr));
    }
}

}  // namespace detail

template <class R>
Result<R, ReadError> RecordReader::finish(R record) const {
    if (failure_) {
        return fail(*failure_);
    }
    return record;
}

template <class T>
void RecordReader::read(std::string_view key, T& out, Presence presence) {
    read_with(key, out, presence, [](const Value& value) { return detail::read_kind<T>(value); });
}

template <class T, class Reader>
void RecordReader::read_with(std::string_view key, T& out, Presence presence, Reader&& reader) {
    const Value* value = find(key);
    if (failed()) {
        return;
    }
    const bool absent = value == nullptr || (presence == Presence::Optional && value->is_null());
    if (absent) {
        if (value == nullptr && presence == Presence::Required) {
            fail_missing(key);
        } else if constexpr (detail::is_optional_v<T>) {
            if (presence == Presence::Optional) {
                out.reset();
            }
        }
        return;
    }
    auto result = reader(*value);
    if (!result) {
        fail_field(key, result.error());
        return;
    }
    out = std::move(result).value();
}

}  // namespace veldrix::json
