#include <windows.h>

#include "common/owned_file.h"
#include "common/platform.h"
#include "state/data_files.h"

namespace veldrix::state {
namespace {

namespace fs = std::filesystem;

FileError os_failure(DWORD code) {
    return {.description = platform::system_error_text(code),
            .no_space = code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL};
}

// While another thread or process holds the file for a moment (a reader, a concurrent replace, a
// virus scanner), Windows refuses to open or replace it with one of these codes. Holders let go
// within milliseconds, so the call is repeated for up to about half a second. A folder in the
// file's place is refused with the same code for good.
bool is_held_by_another(DWORD code, const fs::path& path) {
    if (code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION) {
        return true;
    }
    if (code != ERROR_ACCESS_DENIED) {
        return false;
    }
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

template <class Attempt>
bool retry_while_held(const fs::path& path, Attempt attempt) {
    constexpr int kAttempts = 100;
    for (int i = 1;; ++i) {
        if (attempt()) {
            return true;
        }
        DWORD code = GetLastError();
        if (i == kAttempts || !is_held_by_another(code, path)) {
            SetLastError(code);
            return false;
        }
        Sleep(5);
    }
}

Status<FileError> write_flushed(const OwnedHandle& file, std::string_view bytes) {
    if (!file.valid()) {
        return fail(os_failure(GetLastError()));
    }
    while (!bytes.empty()) {
        DWORD chunk = bytes.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes.size());
        DWORD written = 0;
        if (!WriteFile(file.get(), bytes.data(), chunk, &written, nullptr)) {
            return fail(os_failure(GetLastError()));
        }
        bytes.remove_prefix(written);
    }
    if (!FlushFileBuffers(file.get())) {
        return fail(os_failure(GetLastError()));
    }
    return {};
}

}  // namespace

Result<std::string, FileError> read_file(const fs::path& path, std::size_t max_bytes) {
    // FILE_SHARE_DELETE: a reader without the lock must not make a concurrent save's replace fail.
    OwnedHandle file;
    bool opened = retry_while_held(path, [&] {
        file.reset(CreateFileW(path.c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        return file.valid();
    });
    if (!opened) {
        const DWORD code = GetLastError();
        return fail(
            FileError{.description = platform::system_error_text(code),
                      .missing = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND});
    }
    // A pipe or a device could block the reader or never end.
    if (GetFileType(file.get()) != FILE_TYPE_DISK) {
        return fail(FileError{"not a regular file"});
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file.get(), &info)) {
        return fail(os_failure(GetLastError()));
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return fail(FileError{"not a regular file"});
    }
    std::string content;
    char buffer[16384];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) {
            return fail(os_failure(GetLastError()));
        }
        if (got == 0) {
            return content;
        }
        content.append(buffer, got);
        if (content.size() > max_bytes) {
            return fail(FileError{"file too large"});
        }
    }
}

Status<FileError> write_new_file_flushed(const fs::path& path, std::string_view bytes) {
    Status<FileError> written;
    {
        // CREATE_NEW fails on any existing name, links included.
        OwnedHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.valid()) {
            return fail(os_failure(GetLastError()));
        }
        written = write_flushed(file, bytes);
    }
    if (!written) {
        DeleteFileW(path.c_str());
    }
    return written;
}

Status<FileError> replace_file(const fs::path& from, const fs::path& to) {
    bool moved = retry_while_held(to, [&] {
        return MoveFileExW(from.c_str(), to.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    });
    if (!moved) {
        return fail(os_failure(GetLastError()));
    }
    return {};
}

void remove_file(const fs::path& path) {
    DeleteFileW(path.c_str());
}

EntryKind entry_kind(const fs::path& path) {
    // The attributes of a reparse point are its own, not those of what it points to.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = GetLastError();
        return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? EntryKind::Missing
                                                                            : EntryKind::Other;
    }
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return EntryKind::Other;
    }
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EntryKind::Folder
                                                        : EntryKind::RegularFile;
}

Result<fs::path, FileError> move_aside(const fs::path& path) {
    fs::path aside = moved_aside_path(path);
    // Without MOVEFILE_REPLACE_EXISTING nothing is replaced. A reparse point is moved itself, and
    // a folder can be moved, as beside it is on the same volume.
    if (!MoveFileExW(path.c_str(), aside.c_str(), 0)) {
        return fail(os_failure(GetLastError()));
    }
    return aside;
}

}  // namespace veldrix::state
