#pragma once
// The elevated helper's command line. The application hands Windows the parameter text
//   --apply-dns "<request file>" --nonce "<nonce>" --sha256 "<SHA-256 of the request file>"
// (or --restore-dns); the helper's process splits it back into arguments by the Windows rules.
// The digest ties the run to the exact request bytes that the application wrote: the request sits
// in a folder that the user's other programs can write while the elevation prompt is open.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "elevation/elevation_records.h"

namespace veldrix::elevation {

// The argument in quotation marks, escaped so that the Windows rules give it back unchanged:
// backslashes are doubled only before a quotation mark (or the closing one), and a quotation mark
// inside gets a backslash.
std::string quote_windows_argument(std::string_view argument);

// Splits a parameter text (what follows the program's name) by the rules of CommandLineToArgvW:
// blanks and tabs outside quotation marks separate arguments; 2n backslashes before a quotation
// mark give n backslashes and the mark opens or closes a quoted part, 2n+1 give n backslashes and a
// literal mark; other backslashes stand for themselves; in a run of quotation marks every third
// one, counting an open quoted part as the first, is a literal mark.
std::vector<std::string> split_windows_arguments(std::string_view parameters);

// The parameter text of a helper run; paths are taken as text with what is not Unicode replaced by
// U+FFFD.
std::string helper_parameters(ElevationOp op, const std::filesystem::path& request_path,
                              std::string_view nonce, std::string_view request_sha256);

struct HelperArgs {
    std::filesystem::path request_path;
    ElevationOp op =
        ElevationOp::Apply;      // only selects the helper role: the request file's op wins
    std::string nonce;           // trimmed
    std::string request_sha256;  // trimmed; 64 lower-case hexadecimal digits

    friend bool operator==(const HelperArgs&, const HelperArgs&) = default;
};

// Recognises a helper run in the process's arguments (the executable first): the switch, the
// request path (taken unchanged), "--nonce" and a nonce that is not blank, "--sha256" and the
// digest. Anything else, fewer arguments included, is not a helper run; further arguments are
// ignored.
std::optional<HelperArgs> parse_helper_args(const std::vector<std::string>& arguments);

}  // namespace veldrix::elevation
