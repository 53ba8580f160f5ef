/*
 * Carries out the data folder's file operations with POSIX calls and turns each errno into a
 * FileError. A write starts with write_new_file_flushed, which creates a name that must not yet
 * exist, writes and flushes every byte, closes the file and unlinks it on failure. replace_file
 * then renames that file over the target and flushes the folder. read_file accepts only a regular
 * file and stops once it holds more than max_bytes. entry_kind and move_aside act on the entry
 * itself, never on what a link points to.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/owned_file.h"
#include "state/data_files.h"

namespace veldrix::state {
namespace {

namespace fs = std::filesystem;

// ENOSPC (disk full) and EDQUOT (quota used up) both count as no room; every other code leaves
// no_space false.
FileError os_failure(int error) {
    return {.description = std::strerror(error), .no_space = error == ENOSPC || error == EDQUOT};
}

// A write may take fewer bytes than offered, so the rest is offered again until none is left; an
// interrupted call is simply repeated.
Status<FileError> write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return fail(os_failure(errno));
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

// The bytes are flushed to the disk before the descriptor is closed, and a close that fails is
// reported like a failed write.
Status<FileError> write_flushed(OwnedDescriptor& file, std::string_view bytes) {
    if (file.get() < 0) {
        return fail(os_failure(errno));
    }
    if (auto written = write_all(file.get(), bytes); !written) {
        return written;
    }
    if (::fsync(file.get()) != 0) {
        return fail(os_failure(errno));
    }
    if (!file.close()) {
        return fail(os_failure(errno));
    }
    return {};
}

}  // namespace

Result<std::string, FileError> read_file(const fs::path& path, std::size_t max_bytes) {
    // Without O_NONBLOCK, opening a FIFO would wait for a writer.
    OwnedDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0) {
        const int error = errno;
        // ENOTDIR: a plain file stands where a folder of the path should be.
        return fail(FileError{.description = std::strerror(error),
                              .missing = error == ENOENT || error == ENOTDIR});
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) {
        return fail(os_failure(errno));
    }
    if (!S_ISREG(info.st_mode)) {
        return fail(FileError{"not a regular file"});
    }
    std::string content;
    char buffer[16384];
    for (;;) {
        ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return fail(os_failure(errno));
        }
        if (got == 0) {
            return content;
        }
        content.append(buffer, static_cast<std::size_t>(got));
        // Checked after each append: with max_bytes 16384, a 16384-byte file is returned whole,
        // while a 16385-byte file fails on the second read.
        if (content.size() > max_bytes) {
            return fail(FileError{"file too large"});
        }
    }
}

Status<FileError> write_new_file_flushed(const fs::path& path, std::string_view bytes) {
    OwnedDescriptor file(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    // Only a name this call created is unlinked; when open fails, O_EXCL means the entry already
    // belongs to someone else.
    const bool created = file.get() >= 0;
    auto written = write_flushed(file, bytes);
    if (!written && created) {
        ::unlink(path.c_str());
    }
    return written;
}

Status<FileError> replace_file(const fs::path& from, const fs::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) {
        return fail(os_failure(errno));
    }
    // The rename is an entry of the folder: flushing the folder makes it survive a crash.
    fs::path folder = to.parent_path();
    OwnedDescriptor directory(
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() >= 0) {
        ::fsync(directory.get());
    }
    return {};
}

void remove_file(const fs::path& path) {
    ::unlink(path.c_str());
}

EntryKind entry_kind(const fs::path& path) {
    struct stat info {};
    // lstat looks at a link itself, so a link comes back as Other rather than as the kind of its
    // target.
    if (::lstat(path.c_str(), &info) != 0) {
        return errno == ENOENT || errno == ENOTDIR ? EntryKind::Missing : EntryKind::Other;
    }
    if (S_ISREG(info.st_mode)) {
        return EntryKind::RegularFile;
    }
    return S_ISDIR(info.st_mode) ? EntryKind::Folder : EntryKind::Other;
}

Result<fs::path, FileError> move_aside(const fs::path& path) {
    fs::path aside = moved_aside_path(path);
    // rename takes a link itself; the fresh name leaves nothing to replace.
    if (::rename(path.c_str(), aside.c_str()) != 0) {
        return fail(os_failure(errno));
    }
    return aside;
}

}  // namespace veldrix::state
