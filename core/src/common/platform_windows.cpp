#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <memory>

#include "common/platform.h"
#include "common/text.h"

namespace veldrix::platform {
namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide strings are UTF-16");

std::u16string as_utf16(std::wstring_view wide) {
    return std::u16string(wide.begin(), wide.end());
}

std::optional<std::string> from_wide_strict(std::wstring_view wide) {
    std::string out;
    if (!text::utf16_to_utf8_strict(as_utf16(wide), out)) {
        return std::nullopt;
    }
    return out;
}

// Calls fill(buffer, size) -> length until the text fits; fill follows the Windows convention of
// returning the size needed when the buffer is too small, and 0 on failure.
template <class Fill>
std::optional<std::wstring> read_wide(Fill&& fill) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = fill(buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return std::nullopt;
        }
        if (length < buffer.size()) {
            buffer.resize(length);
            return buffer;
        }
        buffer.resize(std::max<std::size_t>(length, buffer.size() * 2));
    }
}

}  // namespace

std::wstring to_wide(std::string_view utf8) {
    const std::u16string utf16 = text::utf8_to_utf16(utf8);
    return std::wstring(utf16.begin(), utf16.end());
}

std::string from_wide(std::wstring_view wide) {
    return text::utf16_to_utf8(as_utf16(wide));
}

std::string system_error_text(unsigned long code) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string message = length > 0 ? from_wide(std::wstring_view(buffer, length)) : std::string();
    LocalFree(buffer);
    message = std::string(text::trim(message));
    return message.empty() ? "Windows error " + std::to_string(code) : message;
}

std::filesystem::path path_from_utf8(std::string_view utf8) {
    return std::filesystem::path(to_wide(utf8));
}

std::string path_to_utf8(const std::filesystem::path& path) {
    return from_wide(path.native());
}

std::optional<std::string> path_to_utf8_strict(const std::filesystem::path& path) {
    return from_wide_strict(path.native());
}

std::optional<std::string> env_var(std::string_view name) {
    const std::wstring wide_name = to_wide(name);
    SetLastError(ERROR_SUCCESS);
    const auto value = read_wide([&](wchar_t* buffer, DWORD size) {
        return GetEnvironmentVariableW(wide_name.c_str(), buffer, size);
    });
    if (!value) {
        // 0 is also the length of a variable that is set but empty.
        if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
            return std::nullopt;
        }
        return std::string();
    }
    return from_wide_strict(*value);
}

std::filesystem::path temp_dir() {
    const auto dir =
        read_wide([](wchar_t* buffer, DWORD size) { return GetTempPathW(size, buffer); });
    if (!dir) {
        return std::filesystem::path();
    }
    std::filesystem::path path(*dir);
    // GetTempPathW ends the folder with a backslash; keep it only for a drive's root.
    if (path.has_relative_path() && !path.has_filename()) {
        path = path.parent_path();
    }
    return path;
}

Result<std::filesystem::path, std::string> current_executable() {
    // GetModuleFileNameW returns the full buffer's size, truncated, when the path does not fit.
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return fail(system_error_text(GetLastError()));
        }
        if (length < buffer.size()) {
            buffer.resize(length);
            return std::filesystem::path(buffer);
        }
        buffer.resize(buffer.size() * 2);
    }
}

Result<std::vector<std::string>, InvalidArgument> split_command_line(
    std::wstring_view command_line) {
    const std::wstring line(command_line);
    int count = 0;
    std::unique_ptr<LPWSTR, decltype(&LocalFree)> argv(CommandLineToArgvW(line.c_str(), &count),
                                                       &LocalFree);
    std::vector<std::string> arguments;
    if (!argv) {
        return arguments;
    }
    for (int i = 0; i < count; ++i) {
        auto argument = from_wide_strict(argv.get()[i]);
        if (!argument) {
            return fail(InvalidArgument{static_cast<std::size_t>(i)});
        }
        if (i > 0) {
            arguments.push_back(std::move(*argument));
        }
    }
    return arguments;
}

Result<std::vector<std::string>, InvalidArgument> process_arguments(int, char**) {
    return split_command_line(GetCommandLineW());
}

}  // namespace veldrix::platform
