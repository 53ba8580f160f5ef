#include <windows.h>

#include <algorithm>

#include "common/owned_file.h"
#include "common/plain_folder.h"
#include "common/platform.h"
#include "elevation/exchange_files.h"

namespace veldrix::elevation {
namespace {

namespace fs = std::filesystem;

std::string failure(DWORD code) {
    return platform::system_error_text(code);
}

bool write_all(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 20));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0) {
            return false;
        }
        bytes.remove_prefix(written);
    }
    return true;
}

// Marks an open file for deletion when its handle closes.
void remove_on_close(HANDLE file) {
    FILE_DISPOSITION_INFO remove{TRUE};
    SetFileInformationByHandle(file, FileDispositionInfo, &remove, sizeof remove);
}

}  // namespace

Status<std::string> NewExchangeFile::write(std::string_view bytes) && {
    // On the disk before the helper ends, like state.json: a change reported only in a cache
    // that a power cut loses would leave the application nothing to undo it with.
    if (!write_all(file_.get(), bytes) || !FlushFileBuffers(file_.get())) {
        const DWORD error = GetLastError();
        remove_on_close(file_.get());
        file_.reset(INVALID_HANDLE_VALUE);
        return fail(failure(error));
    }
    file_.reset(INVALID_HANDLE_VALUE);
    return {};
}

Result<NewExchangeFile, std::string> create_exchange_file(const fs::path& path) {
    // Held open while the file is made, so the folder cannot be replaced by a junction meanwhile.
    const auto directory = open_plain_folder(path.parent_path());
    if (!directory) {
        return fail(directory.error());
    }
    // CREATE_NEW fails on any existing name, a link included; the flag keeps a reparse point that
    // appears at the name from being followed.
    OwnedHandle file(CreateFileW(path.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.valid()) {
        return fail(failure(GetLastError()));
    }
    BY_HANDLE_FILE_INFORMATION created{};
    const bool plain = GetFileInformationByHandle(file.get(), &created) &&
                       (created.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 &&
                       created.nNumberOfLinks == 1;
    if (!plain) {
        remove_on_close(file.get());
        return fail(std::string("not a plain file"));
    }
    return NewExchangeFile(path, std::move(file));
}

}  // namespace veldrix::elevation
