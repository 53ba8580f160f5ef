#include <objbase.h>
#include <shellapi.h>
#include <windows.h>

#include "browser_opener.h"
#include "common/platform.h"

namespace veldrix::desktop {

Status<std::string> open_in_browser(const std::string& url) {
    const std::wstring address = platform::to_wide(url);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"open";
    info.lpFile = address.c_str();
    info.nShow = SW_SHOWNORMAL;
    // The handler may be a shell extension, which needs COM on the calling (worker) thread.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const bool opened = ShellExecuteExW(&info);
    const DWORD error = opened ? ERROR_SUCCESS : GetLastError();
    if (SUCCEEDED(com)) {
        CoUninitialize();
    }
    if (!opened) {
        return fail(platform::system_error_text(error));
    }
    return {};
}

}  // namespace veldrix::desktop
