#pragma once
// application/x-www-form-urlencoded, as browsers write and read URL queries.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veldrix::auth {

// Letters, digits and "*-._" stay; a blank becomes "+"; every other byte "%XX".
std::string form_urlencode(std::string_view text);

// The query's name-value pairs in order: split at "&" (empty pieces skipped), each piece at its
// first "="; "+" reads as a blank and percent escapes as bytes; invalid UTF-8 becomes U+FFFD.
std::vector<std::pair<std::string, std::string>> parse_form_urlencoded(std::string_view query);

}  // namespace veldrix::auth
