#pragma once
// Desktop entry files (Linux): the format that XDG autostart and URL-scheme handlers use.

#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.h"

namespace veldrix::desktop {

// The Exec value that starts `program` with no arguments of its own, followed by `field_code`
// ("%u" for a URL handler) when one is given. The path is quoted and escaped so that no character
// of it (blank, quote, "$", "%", backslash) changes what is started.
std::string desktop_exec_value(const std::filesystem::path& program,
                               std::string_view field_code = {});

// True when the file exists and holds exactly `content`.
bool desktop_file_holds(const std::filesystem::path& file, std::string_view content);

// Writes the file whole (through a temporary copy beside it), creating the folder. A failure is the
// system's text, without the path: the page shows it.
Status<std::string> write_desktop_file(const std::filesystem::path& file, std::string_view content);

}  // namespace veldrix::desktop
