#include "registry_windows.h"

#include <windows.h>

#include <vector>

#include "common/platform.h"

namespace veldrix::desktop::registry {

Status<std::string> set_string(const std::string& key_path, const std::string& name,
                               const std::string& value) {
    HKEY key = nullptr;
    LONG status = RegCreateKeyExW(HKEY_CURRENT_USER, platform::to_wide(key_path).c_str(), 0,
                                  nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS) {
        return fail(platform::system_error_text(static_cast<unsigned long>(status)));
    }
    const std::wstring wide = platform::to_wide(value);
    status = RegSetValueExW(key, platform::to_wide(name).c_str(), 0, REG_SZ,
                            reinterpret_cast<const BYTE*>(wide.c_str()),
                            static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) {
        return fail(platform::system_error_text(static_cast<unsigned long>(status)));
    }
    return {};
}

Result<std::optional<std::string>, std::string> get_string(const std::string& key_path,
                                                           const std::string& name) {
    const std::wstring wide_key = platform::to_wide(key_path);
    const std::wstring wide_name = platform::to_wide(name);
    DWORD bytes = 0;
    LONG status = RegGetValueW(HKEY_CURRENT_USER, wide_key.c_str(), wide_name.c_str(),
                               RRF_RT_REG_SZ, nullptr, nullptr, &bytes);
    if (status == ERROR_FILE_NOT_FOUND) {
        return std::optional<std::string>();
    }
    if (status != ERROR_SUCCESS) {
        return fail(platform::system_error_text(static_cast<unsigned long>(status)));
    }
    std::vector<wchar_t> buffer(bytes / sizeof(wchar_t) + 1);
    bytes = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
    status = RegGetValueW(HKEY_CURRENT_USER, wide_key.c_str(), wide_name.c_str(), RRF_RT_REG_SZ,
                          nullptr, buffer.data(), &bytes);
    if (status != ERROR_SUCCESS) {
        return fail(platform::system_error_text(static_cast<unsigned long>(status)));
    }
    return std::optional<std::string>(platform::from_wide(buffer.data()));
}

Status<std::string> delete_value(const std::string& key_path, const std::string& name) {
    const LONG status = RegDeleteKeyValueW(HKEY_CURRENT_USER, platform::to_wide(key_path).c_str(),
                                           platform::to_wide(name).c_str());
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) {
        return fail(platform::system_error_text(static_cast<unsigned long>(status)));
    }
    return {};
}

Status<std::string> delete_tree(const std::string& key_path) {
    const LONG status = RegDeleteTreeW(HKEY_CURRENT_USER, platform::to_wide(key_path).c_str());
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) {
        return fail(platform::system_error_text(static_cast<unsigned long>(status)));
    }
    return {};
}

}  // namespace veldrix::desktop::registry
