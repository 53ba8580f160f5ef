#include "updater/relaunch_script.h"

#include <fstream>
#include <system_error>

namespace veldrix::updater {

#ifndef _WIN32
namespace {

// A shell word that stands for exactly these bytes: single quotes, and each single quote inside
// closed, escaped and reopened.
std::string shell_quote(const std::string& bytes) {
    std::string out = "'";
    for (const char c : bytes) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

}  // namespace
#endif

std::string relaunch_batch_script() {
    return "@echo off\r\n"
           "ping -n 31 127.0.0.1 >NUL\r\n"
           "tasklist /FI \"IMAGENAME eq %~nx1\" | find /I \"%~nx1\" >NUL\r\n"
           "if errorlevel 1 \"%~1\"\r\n";
}

#ifdef _WIN32
std::wstring relaunch_batch_command_line(const std::filesystem::path& cmd,
                                         const std::filesystem::path& script,
                                         const std::filesystem::path& executable) {
    return L"\"" + cmd.native() + L"\" /S /C \"\"" + script.native() + L"\" \"" +
           executable.native() + L"\"\"";
}
#endif

std::optional<std::filesystem::path> write_relaunch_script(const std::filesystem::path& folder,
                                                           const char* name,
                                                           const std::string& script) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        return std::nullopt;
    }
    const std::filesystem::path path = folder / name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << script;
    out.close();
    if (!out) {
        return std::nullopt;
    }
    return path;
}

#ifndef _WIN32
std::string relaunch_shell_script(const std::filesystem::path& executable) {
    const std::string name =
        executable.has_filename() ? executable.filename().native() : std::string("veldrix");
    return "#!/bin/sh\n"
           "sleep 30\n"
           "pidof " +
           shell_quote(name) +
           " >/dev/null\n"
           "if [ $? -ne 0 ]; then exec " +
           shell_quote(executable.native()) + "; fi\n";
}
#endif

}  // namespace veldrix::updater
