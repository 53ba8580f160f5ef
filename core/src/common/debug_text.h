#pragma once
// Texts as log lines show them. Text that comes from outside (the service, the helper, the system's
// adapters) may hold control characters: written as escapes, they can neither break a log line nor
// hide what follows.

#include <string>
#include <string_view>
#include <vector>

namespace veldrix::text {

// The text with every control character (C0, DEL and the C1 range) written as "\n", "\r", "\t",
// "\0" or "\u{hex}"; everything else stays as it is.
std::string escape_controls(std::string_view text);

// The text in double quotation marks, a quotation mark or backslash inside preceded by a
// backslash and control characters escaped as escape_controls does.
std::string debug_quoted(std::string_view text);

// ["a", "b"]: each text debug_quoted, separated by a comma and a blank; an empty list is "[]".
std::string debug_list(const std::vector<std::string>& texts);

}  // namespace veldrix::text
