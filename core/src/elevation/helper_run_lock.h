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

    // Opens the folder's lock file, creating it private to the user, never through a link or
    // another reparse point (one at the name fails), and takes it: waiting for another holder to
    // let go, or failing at once with held_elsewhere.
    static Result<HelperRunLock, HelperLockError> take(const std::filesystem::path& folder,
                                                       Wait wait);

private:
#ifdef _WIN32
    explicit HelperRunLock(OwnedHandle file) : file_(std::move(file)) {}
    OwnedHandle file_;
#else
    explicit HelperRunLock(OwnedDescriptor file) : file_(std::move(file)) {}
    OwnedDescriptor file_;
#endif
};

}  // namespace veldrix::elevation
