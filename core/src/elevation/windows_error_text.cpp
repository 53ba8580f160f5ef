#include "elevation/windows_error_text.h"

#include <windows.h>

#include "common/platform.h"
#include "common/text.h"

namespace veldrix::elevation {

std::string windows_error_text(std::uint32_t code) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string message =
        length > 0 ? platform::from_wide(std::wstring_view(buffer, length)) : std::string();
    LocalFree(buffer);
    message = std::string(text::trim(message));
    return message.empty() ? "Windows error " + std::to_string(code) : message;
}

}  // namespace veldrix::elevation
