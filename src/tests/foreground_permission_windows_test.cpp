#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "desktop/foreground_permission.h"

namespace veldrix::desktop {
namespace {

TEST(ForegroundPermission, GivenToTheOwnerOfAConnectedChannelOnly) {
    const std::wstring name =
        L"\\\\.\\pipe\\veldrix-foreground-test-" + std::to_wstring(GetCurrentProcessId());
    const HANDLE server = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1,
                                           4096, 4096, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE) << GetLastError();
    const HANDLE client = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(client, INVALID_HANDLE_VALUE) << GetLastError();
    EXPECT_TRUE(allow_channel_owner_foreground(reinterpret_cast<std::intptr_t>(client)));

    // A handle that is no channel has no owner to give leave to.
    wchar_t folder[MAX_PATH + 1] = {};
    ASSERT_NE(GetTempPathW(MAX_PATH + 1, folder), 0u);
    const std::wstring file_name = std::wstring(folder) + L"veldrix-foreground-test.txt";
    const HANDLE file = CreateFileW(file_name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
    EXPECT_FALSE(allow_channel_owner_foreground(reinterpret_cast<std::intptr_t>(file)));

    CloseHandle(file);
    CloseHandle(client);
    CloseHandle(server);
}

}  // namespace
}  // namespace veldrix::desktop
