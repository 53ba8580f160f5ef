#pragma once
// An exclusive lock held through a file of the user's own. Starts of the program at the same moment
// take it in turn around claiming the single-instance channel. The system releases it when its
// holder ends, however it ends, so a killed start never leaves it held.

#include <cstdint>
#include <filesystem>
#include <string>

#include "common/result.h"

namespace veldrix::desktop {

class InstanceLock {
public:
    // Waits until this process holds the lock of `file`, creating the file for the user alone. A
    // link planted in its place is refused, never followed.
    static Result<InstanceLock, std::string> acquire(const std::filesystem::path& file);

    InstanceLock(InstanceLock&& other) noexcept;
    InstanceLock& operator=(InstanceLock&& other) noexcept;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    ~InstanceLock();

private:
    // The file's descriptor, or on Windows its handle; -1 for none.
    explicit InstanceLock(std::intptr_t file) : file_(file) {}
    void release() noexcept;

    std::intptr_t file_ = -1;
};

}  // namespace veldrix::desktop
