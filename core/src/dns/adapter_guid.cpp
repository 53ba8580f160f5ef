#include "dns/adapter_guid.h"

#include <optional>
#include <string>

#include "common/text.h"

namespace veldrix::dns {

namespace {

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != prefix[i]) {
            return false;
        }
    }
    return true;
}

// The 16 bytes of a UUID in text order, from 32 digits or the hyphenated 8-4-4-4-12 form.
std::optional<std::array<std::uint8_t, 16>> uuid_bytes(std::string_view text) {
    std::string digits;
    if (text.size() == 36) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            const bool hyphen_place = i == 8 || i == 13 || i == 18 || i == 23;
            if ((text[i] == '-') != hyphen_place) {
                return std::nullopt;
            }
            if (!hyphen_place) {
                digits += text[i];
            }
        }
    } else if (text.size() == 32) {
        digits = text;
    } else {
        return std::nullopt;
    }
    std::array<std::uint8_t, 16> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto high = text::hex_digit_value(digits[2 * i]);
        const auto low = text::hex_digit_value(digits[2 * i + 1]);
        if (!high || !low) {
            return std::nullopt;
        }
        bytes[i] = static_cast<std::uint8_t>(*high << 4 | *low);
    }
    return bytes;
}

}  // namespace

Result<AdapterGuid, DnsError> parse_adapter_guid(std::string_view text) {
    std::string_view rest = text::trim(text);
    while (!rest.empty() && (rest.front() == '{' || rest.front() == '}')) {
        rest.remove_prefix(1);
    }
    while (!rest.empty() && (rest.back() == '{' || rest.back() == '}')) {
        rest.remove_suffix(1);
    }
    constexpr std::string_view urn_prefix = "urn:uuid:";
    if (starts_with_ignoring_case(rest, urn_prefix)) {
        rest.remove_prefix(urn_prefix.size());
        if (rest.size() != 36) {
            rest = {};
        }
    }
    const auto bytes = uuid_bytes(rest);
    if (!bytes) {
        return fail(DnsError::internal("GUID نامعتبر: " + std::string(text)));
    }
    const auto& b = *bytes;
    AdapterGuid guid;
    guid.data1 = static_cast<std::uint32_t>(b[0]) << 24 | static_cast<std::uint32_t>(b[1]) << 16 |
                 static_cast<std::uint32_t>(b[2]) << 8 | b[3];
    guid.data2 = static_cast<std::uint16_t>(b[4] << 8 | b[5]);
    guid.data3 = static_cast<std::uint16_t>(b[6] << 8 | b[7]);
    for (std::size_t i = 0; i < guid.data4.size(); ++i) {
        guid.data4[i] = b[8 + i];
    }
    return guid;
}

}  // namespace veldrix::dns
