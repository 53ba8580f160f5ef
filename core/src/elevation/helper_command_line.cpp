/*
 * Builds the helper's parameter text on the application side and recognises it again on the helper
 * side. helper_parameters quotes the path, the nonce and the digest with quote_windows_argument,
 * and split_windows_arguments undoes that quoting by the Windows rules. parse_helper_args then
 * checks the arguments at fixed positions, so the order that helper_parameters writes in is the
 * order it expects.
 */
#include "elevation/helper_command_line.h"

#include <algorithm>

#include "common/platform.h"
#include "common/text.h"

namespace veldrix::elevation {
namespace {

// Exactly 64 characters, lower-case only: a digest in upper-case hexadecimal is rejected.
bool is_sha256_hex(std::string_view text) {
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

}  // namespace

std::string quote_windows_argument(std::string_view argument) {
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            // Backslashes are held back until the next character shows whether a quotation mark
            // follows them.
            continue;
        }
        if (c == '"') {
            // The backslashes before it, doubled, then an escaped quotation mark.
            quoted.append(2 * backslashes + 1, '\\');
        } else {
            quoted.append(backslashes, '\\');
        }
        backslashes = 0;
        quoted += c;
    }
    // Before the closing mark every backslash must be doubled.
    quoted.append(2 * backslashes, '\\');
    quoted += '"';
    return quoted;
}

std::vector<std::string> split_windows_arguments(std::string_view parameters) {
    std::vector<std::string> arguments;
    std::string current;
    bool in_argument = false;
    // Quotation marks seen in the current run, counting an open quoted part as one: 1 is inside a
    // quoted part, 0 outside.
    int quotes = 0;
    // Example: a"""b. The first mark makes quotes 1, the second 2, and the third reaches 3, which
    // adds a literal " and resets to 0, giving a"b outside any quoted part.
    std::size_t i = 0;
    while (i < parameters.size()) {
        const char c = parameters[i];
        if ((c == ' ' || c == '\t') && quotes == 0) {
            if (in_argument) {
                arguments.push_back(std::move(current));
                current.clear();
                in_argument = false;
            }
            ++i;
            continue;
        }
        in_argument = true;
        // The whole run of backslashes is consumed at once so that its length can be counted.
        if (c == '\\') {
            std::size_t count = 0;
            while (i < parameters.size() && parameters[i] == '\\') {
                ++count;
                ++i;
            }
            // With an even count the quotation mark is not consumed here; the next iteration
            // treats it as opening or closing a quoted part.
            if (i < parameters.size() && parameters[i] == '"') {
                current.append(count / 2, '\\');
                if (count % 2 == 1) {
                    current += '"';
                    ++i;
                }
            } else {
                current.append(count, '\\');
            }
            continue;
        }
        if (c == '"') {
            ++quotes;
            ++i;
            while (i < parameters.size() && parameters[i] == '"') {
                if (++quotes == 3) {
                    current += '"';
                    quotes = 0;
                }
                ++i;
            }
            // Two marks in a row close the quoted part they opened. For example, "" ends with
            // quotes at 0 and contributes nothing to the argument.
            if (quotes == 2) {
                quotes = 0;
            }
            continue;
        }
        current += c;
        ++i;
    }
    // in_argument is set by a quotation mark alone, so "" on its own yields one empty argument.
    if (in_argument) {
        arguments.push_back(std::move(current));
    }
    return arguments;
}

std::string helper_parameters(ElevationOp op, const std::filesystem::path& request_path,
                              std::string_view nonce, std::string_view request_sha256) {
    // The switch is written unquoted, and the order here matches the positions parse_helper_args
    // checks.
    std::string parameters(op_switch(op));
    parameters += ' ';
    parameters += quote_windows_argument(platform::path_to_utf8(request_path));
    parameters += " --nonce ";
    parameters += quote_windows_argument(nonce);
    parameters += " --sha256 ";
    parameters += quote_windows_argument(request_sha256);
    return parameters;
}

std::optional<HelperArgs> parse_helper_args(const std::vector<std::string>& arguments) {
    // Positions are 0 the executable, 1 the switch, 2 the path, 3 "--nonce", 4 the nonce, 5
    // "--sha256" and 6 the digest.
    if (arguments.size() < 7 || arguments[3] != "--nonce" || arguments[5] != "--sha256") {
        return std::nullopt;
    }
    HelperArgs args;
    if (arguments[1] == "--restore-dns") {
        args.op = ElevationOp::Restore;
    } else if (arguments[1] == "--apply-dns") {
        args.op = ElevationOp::Apply;
    } else {
        return std::nullopt;
    }
    // The nonce is trimmed before the empty check, so a nonce of only blanks is rejected.
    args.nonce = std::string(text::trim(arguments[4]));
    if (args.nonce.empty()) {
        return std::nullopt;
    }
    args.request_sha256 = std::string(text::trim(arguments[6]));
    if (!is_sha256_hex(args.request_sha256)) {
        return std::nullopt;
    }
    // The path is the only argument taken untrimmed.
    args.request_path = platform::path_from_utf8(arguments[2]);
    return args;
}

}  // namespace veldrix::elevation
