#include "desktop_entry.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include "common/platform.h"

namespace veldrix::desktop {

std::string desktop_exec_value(const std::filesystem::path& program, std::string_view field_code) {
    // Two layers: inside a quoted argument '"', '`', '$' and '\' take a backslash; the value as a
    // whole is a desktop-entry string, where a backslash is itself written twice and line breaks
    // are escapes. '%' is doubled so that it is not read as a field code.
    std::string quoted = "\"";
    for (char c : platform::path_to_utf8(program)) {
        switch (c) {
            case '"':
            case '`':
            case '$':
                quoted += "\\\\";
                quoted += c;
                break;
            case '\\':
                quoted += "\\\\\\\\";
                break;
            case '%':
                quoted += "%%";
                break;
            case '\n':
                quoted += "\\n";
                break;
            case '\t':
                quoted += "\\t";
                break;
            case '\r':
                quoted += "\\r";
                break;
            default:
                quoted += c;
        }
    }
    quoted += '"';
    if (!field_code.empty()) {
        quoted += ' ';
        quoted += field_code;
    }
    return quoted;
}

bool desktop_file_holds(const std::filesystem::path& file, std::string_view content) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return false;
    }
    const std::string held{std::istreambuf_iterator<char>(in), {}};
    return !in.bad() && held == content;
}

Status<std::string> write_desktop_file(const std::filesystem::path& file,
                                       std::string_view content) {
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error) {
        return fail(error.message());
    }
    std::filesystem::path temporary = file;
    temporary += ".tmp";
    {
        errno = 0;
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        out.close();
        if (!out) {
            // The stream keeps no reason of its own; the failed system call left it in errno.
            const int reason = errno;
            std::filesystem::remove(temporary, error);
            return fail(std::string(reason != 0 ? std::strerror(reason) : "write failed"));
        }
    }
    std::filesystem::rename(temporary, file, error);
    if (error) {
        std::string reason = error.message();
        std::filesystem::remove(temporary, error);
        return fail(std::move(reason));
    }
    return {};
}

}  // namespace veldrix::desktop
