#pragma once
// "helper.lock" in the data folder, which a helper holds exclusively for its whole run. While it
// is held, a helper may still change an adapter and write its result, so nothing may settle the
// record of that change or remove its request and result files yet. The system lets go of it when
// the holder's process ends, however it ends.

#include <filesystem>
#include <string>
#include <utility>

#include "common/owned_file.h"
#include "common/result.h"

namespace veldrix::elevation {

inline constexpr char kHelperLockFileName[] = "helper.lock";

struct HelperLockError {
    bool held_elsewhere = false;  // another holder has it; only when not waiting
    std::string text;             // the system's text
};

class HelperRunLock {
public:
    enum class Wait { UntilFree, No };

    // Opens the folder's lock file, creating it private to the user, and takes it: waiting for
    // another holder to let go, or failing at once with held_elsewhere. Only a regular file counts,
    // made directly in the folder opened as itself (open_plain_folder): a linked folder, or a
    // link, a reparse point, a folder or a pipe at the name, fails. Nothing is moved: a helper
    // never rearranges a folder it was pointed at.
    static Result<HelperRunLock, HelperLockError> take(const std::filesystem::path& folder,
                                                       Wait wait);

    // The program's side, before a helper may run: makes sure that a regular file stands at the
    // lock's name, creating the folder (create_private_folder, which refuses a link) and the file
    // when missing. An entry there that cannot be opened as the lock (a folder, a link, a pipe and
    // the like) is moved aside (state::move_aside), never followed; a regular file is never moved,
    // as a running helper may hold it. The error is the failure's text after the file's name.
    static Status<std::string> make_file(const std::filesystem::path& folder);

private:
#ifdef _WIN32
    using File = OwnedHandle;
#else
    using File = OwnedDescriptor;
#endif
    explicit HelperRunLock(File file) : file_(std::move(file)) {}

    // The lock file opened, or created, in the folder opened as itself; only a regular file.
    static Result<File, std::string> open_file(const std::filesystem::path& folder);
    // Takes the opened file's lock as `wait` says.
    static Status<HelperLockError> lock(const File& file, Wait wait);

    File file_;
};

}  // namespace veldrix::elevation
