#pragma once
// File primitives of the data folder. A failure's description is the operating system's text for
// it, without the path: it reaches the user, and the path names the user's profile.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace veldrix::state {

struct FileError {
    std::string description;
    // Set only when nothing is at the path (nor a folder on the way to it). Everything else that
    // stops a read (an error of the disk, a file held too long, a pipe, a device, a folder, a file
    // above the bound) is a failure of a file that is there.
    bool missing = false;
    // The disk or the user's quota had no room for the bytes written.
    bool no_space = false;
};

// Far above any file the program keeps in the data folder.
inline constexpr std::size_t kMaxDataFileBytes = 1024 * 1024;

// The whole of a regular file, read once; a link to one is followed. Never waits for a writer and
// never reads without end: a pipe, a device, a folder or a file above `max_bytes` fails at once.
// Opened so that a concurrent replace of the same name is not blocked (Windows).
Result<std::string, FileError> read_file(const std::filesystem::path& path,
                                         std::size_t max_bytes = kMaxDataFileBytes);

// Creates the folder and its missing parents, private to the user (create_private_folder): the
// data folder is never shared with other users.
Status<FileError> create_data_folder(const std::filesystem::path& folder);

// Creates a file that must not exist yet (never opens an existing file or a link), writes the bytes
// and flushes them to the disk before returning, so that a later rename publishes complete content.
// A file it created is removed again when a later step fails.
Status<FileError> write_new_file_flushed(const std::filesystem::path& path, std::string_view bytes);

// Renames `from` onto `to`, replacing it in one step; on return the rename itself is on the disk.
// On Windows, where a file open elsewhere cannot be replaced, a file held for a moment by a reader
// or another replace is waited for briefly (reading waits the same way).
Status<FileError> replace_file(const std::filesystem::path& from, const std::filesystem::path& to);

// Where write_file_atomically puts its new file for `path`: beside it, named
// `<stem>.<uuid v4><extension>.tmp`, a name of its own for every write.
std::filesystem::path temporary_path(const std::filesystem::path& path);

// The name of the file that a new file named `name` by temporary_path was to replace; none for
// every name temporary_path does not give.
std::optional<std::string> temporary_name_target(std::string_view name);

// Writes the bytes to a new file at temporary_path(path) and renames that over `path`: readers
// find the old or the new content, never a part, and a link at `path` is replaced, never followed.
// The folder must exist and be no link (open_plain_folder): a linked folder is refused, so that
// nothing of the program's is made wherever it points. On failure `path` keeps its old content and
// no new file is left behind.
Status<FileError> write_file_atomically(const std::filesystem::path& path, std::string_view bytes);

// Whether the disk, as it is now, has no room for a new file of `bytes` bytes beside `path`: a
// trial write of one, removed at once, named as write_file_atomically names its new file for
// `path` (what a killed run leaves is removed as such a file).
bool has_no_room_for(const std::filesystem::path& path, std::size_t bytes);

// What stands at a path itself, a link never followed: a link, a pipe, a device or a socket
// (Windows: any reparse point, a junction included) is Other. Missing when nothing is there nor a
// folder on the way to it; what cannot be looked at is Other.
enum class EntryKind { Missing, RegularFile, Folder, Other };
EntryKind entry_kind(const std::filesystem::path& path);

// Where move_aside puts what stood at `path`: beside it, "<name>.<uuid v4>.moved", a name of its
// own every time, which no clean-up of the program's takes for one of its files.
std::filesystem::path moved_aside_path(const std::filesystem::path& path);

// Renames what stands at `path`, a link itself and never what it points to, to
// moved_aside_path(path), replacing nothing: whatever it held stays for the user, and the name is
// free for a regular file. Gives the new path.
Result<std::filesystem::path, FileError> move_aside(const std::filesystem::path& path);

// Best effort; a missing file is no error.
void remove_file(const std::filesystem::path& path);

}  // namespace veldrix::state
