/*
 * Runs `body` on a new Win32 thread with a chosen stack reservation and blocks until it ends.
 * `ThreadStart` lives on the caller's stack and is passed by pointer, which is safe only because
 * the caller waits for the thread before returning. The thread names itself through a dynamically
 * looked-up function, so a system without it still runs the work. Creation failures are turned
 * into UTF-8 system text plus the error number.
 */
#include <windows.h>

#include <string>

#include "common/platform.h"
#include "config/stack_thread.h"

namespace veldrix::config {
namespace {

struct ThreadStart {
    std::wstring name;
    const std::function<void()>& body;
};

// SetThreadDescription exists from Windows 10 1607 on: look it up rather than fail to start.
void set_thread_name(const std::wstring& name) {
    using SetThreadDescriptionFn = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    // When either kernel32 or the export is missing, the pointer stays null and naming is skipped.
    auto set_description = kernel == nullptr
                               ? nullptr
                               : reinterpret_cast<SetThreadDescriptionFn>(reinterpret_cast<void*>(
                                     GetProcAddress(kernel, "SetThreadDescription")));
    if (set_description != nullptr) {
        set_description(GetCurrentThread(), name.c_str());
    }
}

// Entry point with the signature CreateThread requires; it returns 0 whatever `body` did.
DWORD WINAPI thread_entry(LPVOID start) {
    const auto& thread = *static_cast<const ThreadStart*>(start);
    set_thread_name(thread.name);
    thread.body();
    return 0;
}

// Asks the system to allocate the message buffer, which LocalFree releases after it is copied.
std::string error_text(DWORD error) {
    wchar_t* message = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<LPWSTR>(&message), 0, nullptr);
    std::wstring text = length != 0 ? std::wstring(message, length) : std::wstring();
    LocalFree(message);
    // System messages end with a line break and sometimes spaces; they are trimmed so the text
    // reads as one line, e.g. "<message> (os error 8)".
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) {
        text.pop_back();
    }
    return platform::from_wide(text) + " (os error " + std::to_string(error) + ")";
}

}  // namespace

Status<std::string> run_on_thread_with_stack(std::size_t stack_bytes, std::string_view name,
                                             const std::function<void()>& body) {
    ThreadStart start{platform::to_wide(name), body};
    // The size is the stack's reservation; pages are committed as the stack grows.
    HANDLE thread = CreateThread(nullptr, stack_bytes, thread_entry, &start,
                                 STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (thread == nullptr) {
        // GetLastError is read straight after the failed call, before anything else can overwrite
        // it.
        return fail(error_text(GetLastError()));
    }
    // Waiting without a timeout guarantees `start` outlives the thread; the handle is closed
    // afterwards so it does not leak.
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    return ok();
}

}  // namespace veldrix::config
