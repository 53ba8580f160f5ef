// The Windows helper start over stand-ins of the system functions: the outcomes that Wine cannot
// produce, a declined elevation prompt above all.

#include "elevation/shell_execute_launcher.h"

#include <gtest/gtest.h>

#include <string>

#include "common/platform.h"
#include "elevation/elevation_client.h"
#include "scratch_folder.h"

namespace veldrix::elevation {
namespace {

namespace fs = std::filesystem;
using dns::DnsError;

// What the stand-ins saw and what they answer.
struct Seen {
    DWORD size = 0;
    ULONG mask = 0;
    HWND window = nullptr;
    std::wstring verb;
    std::wstring file;
    std::wstring parameters;
    bool directory = false;
    int show = -1;
    DWORD wait_milliseconds = 0;
    int closed = 0;
};
Seen seen;
DWORD last_error = 0;
DWORD wait_outcome = WAIT_OBJECT_0;
BOOL exit_code_read = TRUE;
DWORD helper_exit_code = 0;
const HANDLE kProcess = reinterpret_cast<HANDLE>(0x4242);

void record(const SHELLEXECUTEINFOW* info) {
    seen.size = info->cbSize;
    seen.mask = info->fMask;
    seen.window = info->hwnd;
    seen.verb = info->lpVerb ? info->lpVerb : L"";
    seen.file = info->lpFile ? info->lpFile : L"";
    seen.parameters = info->lpParameters ? info->lpParameters : L"";
    seen.directory = info->lpDirectory != nullptr;
    seen.show = info->nShow;
}

BOOL WINAPI starts(SHELLEXECUTEINFOW* info) {
    record(info);
    info->hProcess = kProcess;
    return TRUE;
}
BOOL WINAPI fails_to_start(SHELLEXECUTEINFOW* info) {
    record(info);
    return FALSE;
}
DWORD WINAPI get_last_error() {
    return last_error;
}
DWORD WINAPI wait_for_process(HANDLE process, DWORD milliseconds) {
    EXPECT_EQ(process, kProcess);
    seen.wait_milliseconds = milliseconds;
    return wait_outcome;
}
BOOL WINAPI get_exit_code(HANDLE, LPDWORD code) {
    if (exit_code_read) {
        *code = helper_exit_code;
    }
    return exit_code_read;
}
BOOL WINAPI close_process(HANDLE process) {
    EXPECT_EQ(process, kProcess);
    ++seen.closed;
    return TRUE;
}

const ShellExecuteApi kStarts{&starts, &get_last_error, &wait_for_process, &get_exit_code,
                              &close_process};
const ShellExecuteApi kFailsToStart{&fails_to_start, &get_last_error, &wait_for_process,
                                    &get_exit_code, &close_process};

class ShellExecuteLaunch : public ::testing::Test {
protected:
    void SetUp() override {
        seen = {};
        last_error = 0;
        wait_outcome = WAIT_OBJECT_0;
        exit_code_read = TRUE;
        helper_exit_code = 0;
    }
    static Result<std::uint32_t, DnsError> launch(const ShellExecuteApi& api) {
        return shell_execute_launcher(api)(
            platform::path_from_utf8(R"(C:\Program Files\Veldrix\veldrix.exe)"),
            R"(--apply-dns "C:\Users\علی\op.json" --nonce "n" --sha256 "d")");
    }
};

TEST_F(ShellExecuteLaunch, StartsElevatedHiddenAndWaitsWithoutLimit) {
    helper_exit_code = 1;
    EXPECT_EQ(launch(kStarts).value(), 1u);
    EXPECT_EQ(seen.size, 112u);
    EXPECT_EQ(seen.mask, 0x40u);
    EXPECT_EQ(seen.window, nullptr);
    EXPECT_EQ(seen.verb, L"runas");
    EXPECT_EQ(seen.file, L"C:\\Program Files\\Veldrix\\veldrix.exe");
    EXPECT_EQ(seen.parameters,
              platform::to_wide(R"(--apply-dns "C:\Users\علی\op.json" --nonce "n" --sha256 "d")"));
    EXPECT_FALSE(seen.directory);
    EXPECT_EQ(seen.show, SW_HIDE);
    EXPECT_EQ(seen.wait_milliseconds, INFINITE);
    EXPECT_EQ(seen.closed, 1);
}

TEST_F(ShellExecuteLaunch, AnExitCodeThatCannotBeReadIsZero) {
    helper_exit_code = 7;
    exit_code_read = FALSE;
    EXPECT_EQ(launch(kStarts).value(), 0u);
}

TEST_F(ShellExecuteLaunch, ADeclinedPromptIsAccessDenied) {
    last_error = ERROR_CANCELLED;
    EXPECT_EQ(launch(kFailsToStart).error(), DnsError::access_denied());
    EXPECT_EQ(seen.closed, 0);
}

TEST_F(ShellExecuteLaunch, OtherStartFailuresCarryTheirCode) {
    last_error = ERROR_FILE_NOT_FOUND;
    EXPECT_EQ(launch(kFailsToStart).error(),
              DnsError::win32("اجرای helper با دسترسی ادمین ناموفق بود", ERROR_FILE_NOT_FOUND));
}

TEST_F(ShellExecuteLaunch, AFailedWaitCarriesTheWaitsValue) {
    wait_outcome = WAIT_FAILED;
    EXPECT_EQ(launch(kStarts).error(),
              DnsError::win32("انتظار برای helper ناموفق بود", WAIT_FAILED));
    EXPECT_EQ(seen.closed, 1);
}

using DeclinedPrompt = testing::ScratchFolder;

TEST_F(DeclinedPrompt, LeavesTheRequestFileAndReportsAccessDenied) {
    last_error = ERROR_CANCELLED;
    const fs::path request_path = root() / L"op-1.json";
    const auto request = build_elevation_request(root(), ElevationOp::Apply, {"10.0.0.1"}, {});
    const std::string digest = write_elevation_request(request_path, request).value();
    EXPECT_EQ(run_elevated(platform::current_executable().value(), request_path, request, digest,
                           shell_execute_launcher(kFailsToStart))
                  .error(),
              DnsError::access_denied());
    EXPECT_EQ(names_in(root()), std::vector<std::string>{"op-1.json"});
}

}  // namespace
}  // namespace veldrix::elevation
