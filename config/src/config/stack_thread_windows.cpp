#include <windows.h>

#include <string>

#include "common/platform.h"
#include "config/stack_thread.h"

namespace veldrix::config {
namespace {

DWORD WINAPI thread_entry(LPVOID body) {
    (*static_cast<const std::function<void()>*>(body))();
    return 0;
}

std::string error_text(DWORD error) {
    wchar_t* message = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<LPWSTR>(&message), 0, nullptr);
    std::wstring text = length != 0 ? std::wstring(message, length) : std::wstring();
    LocalFree(message);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) {
        text.pop_back();
    }
    return platform::from_wide(text) + " (os error " + std::to_string(error) + ")";
}

// SetThreadDescription exists from Windows 10 1607 on: look it up rather than fail to start.
void set_thread_name(HANDLE thread, std::string_view name) {
    using SetThreadDescriptionFn = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    if (kernel == nullptr) {
        return;
    }
    auto set_description = reinterpret_cast<SetThreadDescriptionFn>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "SetThreadDescription")));
    if (set_description != nullptr) {
        set_description(thread, platform::to_wide(name).c_str());
    }
}

}  // namespace

Status<std::string> run_on_thread_with_stack(std::size_t stack_bytes, std::string_view name,
                                             const std::function<void()>& body) {
    // The size is the stack's reservation, not memory committed up front.
    HANDLE thread =
        CreateThread(nullptr, stack_bytes, thread_entry, const_cast<std::function<void()>*>(&body),
                     STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (thread == nullptr) {
        return fail(error_text(GetLastError()));
    }
    set_thread_name(thread, name);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    return ok();
}

}  // namespace veldrix::config
