#pragma once
// UTF-8 / UTF-16 conversion and Unicode trimming. Conversions never fail: invalid input becomes
// U+FFFD.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veldrix::text {

bool is_valid_utf8(std::string_view bytes);
// An ASCII control character other than the tab (C0 or DEL): what an HTTP header value cannot hold.
bool holds_control_character(std::string_view text);
// Each maximal invalid subsequence becomes one U+FFFD (the WHATWG / Unicode "best practice" rule).
std::string repair_utf8(std::string_view bytes);

std::u16string utf8_to_utf16(std::string_view utf8);
// Unpaired surrogates become U+FFFD.
std::string utf16_to_utf8(std::u16string_view utf16);
// Strict forms for input that must be exact (command-line arguments): false on any invalid unit.
bool utf16_to_utf8_strict(std::u16string_view utf16, std::string& out);

// ASCII letters in lower case, every other byte as it is: for protocol text, never for the user's.
std::string ascii_lower(std::string_view text);

// The value of an ASCII hexadecimal digit of either case; nothing for any other character.
std::optional<std::uint8_t> hex_digit_value(char c);
// "%" and two hexadecimal digits give that byte; any other "%" stays as it is. The result is bytes,
// not necessarily valid UTF-8: callers that need text repair it.
std::string percent_decode(std::string_view text);

// The pieces between any of the separator characters, in order, empty ones included: "a,,b" at ","
// gives "a", "" and "b".
std::vector<std::string_view> split(std::string_view text, std::string_view separators);

// A URL's text as browsers take it: the control characters and blanks around it go, and tabs and
// line breaks anywhere in it.
std::string url_input(std::string_view text);
// The scheme of such a text as written: what stands before the first ":" when it is an ASCII
// letter followed by letters, digits, "+", "-" or "."; empty when the text starts with no scheme.
std::string_view url_scheme(std::string_view text);

// Trims characters with the Unicode White_Space property from both ends.
std::string_view trim(std::string_view utf8);
bool is_unicode_white_space(char32_t c);

}  // namespace veldrix::text
