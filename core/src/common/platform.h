#pragma once
// The few operating-system facts that the portable code reads, through wide APIs on Windows
// (narrow strings there go through the ANSI code page and break for Persian user names).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace veldrix::platform {

// Paths are UTF-8 in the portable code. path_to_utf8 writes U+FFFD for what is not valid Unicode
// (an unpaired surrogate on Windows, a bad byte sequence elsewhere); path_to_utf8_strict gives
// nothing then.
std::filesystem::path path_from_utf8(std::string_view utf8);
std::string path_to_utf8(const std::filesystem::path& path);
std::optional<std::string> path_to_utf8_strict(const std::filesystem::path& path);

// The variable's value as UTF-8; nothing when unset or when the value is not valid Unicode.
std::optional<std::string> env_var(std::string_view name);

std::filesystem::path temp_dir();
// The running executable's full path, or the operating system's description of the failure.
Result<std::filesystem::path, std::string> current_executable();

struct InvalidArgument {
    std::size_t index;  // which argument is not valid Unicode; 0 is the program name
};
// The process's arguments after the program name, as UTF-8. On Windows they come from the wide
// command line (argc/argv are ignored); elsewhere from argv, which must be valid UTF-8.
Result<std::vector<std::string>, InvalidArgument> process_arguments(int argc, char** argv);

#ifdef _WIN32
// Invalid UTF-8 and unpaired surrogates become U+FFFD.
std::wstring to_wide(std::string_view utf8);
std::string from_wide(std::wstring_view wide);

// The system's description of a Windows error code ("Windows error <code>" when it has none).
std::string system_error_text(unsigned long code);

// process_arguments on a given command line: split by the Windows rules, each argument converted
// strictly.
Result<std::vector<std::string>, InvalidArgument> split_command_line(
    std::wstring_view command_line);
#endif

}  // namespace veldrix::platform
