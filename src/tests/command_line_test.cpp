// The real entry as its own process: the exit code for a command line as the system delivers it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/platform.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <spawn.h>
#include <sys/wait.h>
extern char** environ;
#endif

namespace veldrix {
namespace {

std::filesystem::path probe_path() {
    auto self = platform::current_executable();
    EXPECT_TRUE(self.ok());
    return self.ok() ? self->parent_path() / VELDRIX_ENTRY_PROBE : std::filesystem::path();
}

#ifdef _WIN32
using NativeArgument = std::wstring;

// The arguments are written into the command line as they are (none needs quoting here).
int run_probe(const std::vector<NativeArgument>& arguments) {
    std::wstring command_line = L"\"" + probe_path().wstring() + L"\"";
    for (const auto& argument : arguments) {
        command_line += L" " + argument;
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        ADD_FAILURE() << "CreateProcessW failed: " << GetLastError();
        return -1;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}

const NativeArgument lone_surrogate = std::wstring(L"bad") + wchar_t(0xD800) + L"arg";
const NativeArgument persian = L"\x0648\x0644\x062f";
#else
using NativeArgument = std::string;

int run_probe(const std::vector<NativeArgument>& arguments) {
    const std::string program = probe_path().string();
    std::vector<std::string> all{program};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& argument : all) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
        ADD_FAILURE() << "posix_spawn failed";
        return -1;
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const NativeArgument lone_surrogate =
    "bad\xed\xa0\x80"
    "arg";  // U+D800 written as UTF-8 bytes
const NativeArgument persian = "\xd9\x88\xd9\x84\xd8\xaf";
#endif

TEST(CommandLine, ArgumentThatIsNotUnicodeEndsWith101) {
    EXPECT_EQ(run_probe({lone_surrogate}), 101);
    EXPECT_EQ(run_probe({persian, lone_surrogate}), 101);
}

TEST(CommandLine, ValidCommandLinesReachTheirRole) {
    EXPECT_EQ(run_probe({}), 0);
    EXPECT_EQ(run_probe({persian}), 0);
#ifdef _WIN32
    EXPECT_EQ(run_probe({L"--probe-helper"}), 2);
#else
    EXPECT_EQ(run_probe({"--probe-helper"}), 2);
#endif
}

}  // namespace
}  // namespace veldrix
