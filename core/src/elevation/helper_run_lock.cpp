/*
 * Holds the helper's run lock and prepares its file. take opens the lock file and then locks it,
 * in that order, and keeps the file open for as long as the lock object lives. make_file runs on
 * the program's side beforehand and ensures that a lock file can be opened, moving aside only
 * entries that are not regular files.
 */
#include "elevation/helper_run_lock.h"

#include "common/data_folder.h"
#include "state/data_files.h"

namespace veldrix::elevation {

Result<HelperRunLock, HelperLockError> HelperRunLock::take(const std::filesystem::path& folder,
                                                           Wait wait) {
    auto file = open_file(folder);
    if (!file) {
        // A failure to open is never held_elsewhere; only lock reports that.
        return fail(HelperLockError{false, std::move(file).error()});
    }
    if (auto locked = lock(*file, wait); !locked) {
        return fail(std::move(locked).error());
    }
    return HelperRunLock(std::move(*file));
}

Status<std::string> HelperRunLock::make_file(const std::filesystem::path& folder) {
    const auto named = [](std::string text) {
        return std::string(kHelperLockFileName) + ": " + std::move(text);
    };
    if (auto created = create_private_folder(folder); !created) {
        return fail(named(std::move(created).error()));
    }
    auto opened = open_file(folder);
    // Success here only proves that the file opens; the opened file is not kept.
    if (opened) {
        return {};
    }
    const std::filesystem::path path = folder / kHelperLockFileName;
    // The entry's kind is checked only after a failed open, to decide whether moving it aside is
    // allowed.
    const state::EntryKind kind = state::entry_kind(path);
    // Nothing there to move, or a file that a running helper may hold.
    if (kind == state::EntryKind::Missing || kind == state::EntryKind::RegularFile) {
        return fail(named(std::move(opened).error()));
    }
    if (auto moved = state::move_aside(path); !moved) {
        return fail(named(std::move(moved).error().description));
    }
    // The file is opened again after the move, and a second failure is reported with the file's
    // name.
    if (auto made = open_file(folder); !made) {
        return fail(named(std::move(made).error()));
    }
    return {};
}

}  // namespace veldrix::elevation
