#include "token/windows_credential_store.h"

#include <vector>

#include "common/platform.h"

namespace veldrix::token {

const CredentialApi& system_credential_api() {
    static const CredentialApi api{&CredReadW, &CredWriteW, &CredDeleteW, &CredFree};
    return api;
}

WindowsCredentialStore::WindowsCredentialStore(std::string_view target_name,
                                               const CredentialApi& api)
    : target_name_(platform::to_wide(target_name)), api_(api) {}

Result<std::optional<std::string>, StoreError> WindowsCredentialStore::get() {
    PCREDENTIALW credential = nullptr;
    if (!api_.read(target_name_.c_str(), CRED_TYPE_GENERIC, 0, &credential)) {
        DWORD code = GetLastError();
        if (code == ERROR_NOT_FOUND) {
            return std::optional<std::string>();
        }
        return fail(StoreError::Win32{code});
    }
    std::string bytes(reinterpret_cast<const char*>(credential->CredentialBlob),
                      credential->CredentialBlobSize);
    api_.free(credential);
    return std::optional<std::string>(std::move(bytes));
}

Status<StoreError> WindowsCredentialStore::set(std::string_view token) {
    std::wstring user_name = L"Veldrix";
    std::vector<BYTE> blob(token.begin(), token.end());

    CREDENTIALW credential{};
    credential.Flags = 0;
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = target_name_.data();
    credential.Comment = nullptr;
    credential.CredentialBlobSize = static_cast<DWORD>(blob.size());
    credential.CredentialBlob = blob.empty() ? nullptr : blob.data();
    credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
    credential.AttributeCount = 0;
    credential.Attributes = nullptr;
    credential.TargetAlias = nullptr;
    credential.UserName = user_name.data();
    if (!api_.write(&credential, 0)) {
        return fail(StoreError::Win32{GetLastError()});
    }
    return {};
}

Status<StoreError> WindowsCredentialStore::remove() {
    if (!api_.remove(target_name_.c_str(), CRED_TYPE_GENERIC, 0)) {
        DWORD code = GetLastError();
        if (code == ERROR_NOT_FOUND) {
            return {};
        }
        return fail(StoreError::Win32{code});
    }
    return {};
}

std::shared_ptr<CredentialStore> make_platform_credential_store() {
    return std::make_shared<WindowsCredentialStore>();
}

}  // namespace veldrix::token
