#pragma once
// Per-user registration of the program as the handler of its URL scheme, so that opening a
// "veldrix:" URL starts the program with that URL as its only argument.

#include <filesystem>
#include <string>

#include "common/result.h"

namespace veldrix::desktop {

struct UrlSchemeHandler {
    std::string app_name;  // "Veldrix"
    std::string scheme;    // "veldrix"
    std::filesystem::path executable;
};

// Where the registration is written: on Windows a key path under HKEY_CURRENT_USER
// ("Software\\Classes"), elsewhere the user's applications folder (UTF-8).
Result<std::string, std::string> default_url_scheme_location();

// Windows: the scheme's key with "URL Protocol", its icon and its open command. Elsewhere: a
// desktop entry for x-scheme-handler/<scheme>, then, when xdg-mime is there, made the default
// handler (that step's outcome is ignored). An entry that already holds the same content is left as
// it is and no tool runs.
Status<std::string> register_url_scheme(const UrlSchemeHandler& handler,
                                        const std::string& location);

// The desktop entry's file name (Linux): "<scheme>-url-handler.desktop".
std::string url_handler_file_name(const std::string& scheme);

}  // namespace veldrix::desktop
