#pragma once
// The downloaded installer, read once for its digest and kept unchanged until it has started.
// Windows: the file stays open without write or delete sharing, so nobody can replace it between
// the check and the launch. Linux: it lies in the user's private folder, which nobody else can
// write.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "common/result.h"

namespace veldrix::updater {

class InstallerFile {
public:
    // Opens the file and hands its bytes, in order, to `take` a piece at a time (64 KiB at most),
    // so that memory stays bounded whatever the file's size; fails with the system's text.
    static Result<InstallerFile, std::string> open_and_read(
        const std::filesystem::path& path, const std::function<void(std::string_view)>& take);

    const std::filesystem::path& path() const { return path_; }
    // Lets others change or delete the file again.
    void release() { lock_.reset(); }

private:
    InstallerFile(std::filesystem::path path, std::shared_ptr<void> lock)
        : path_(std::move(path)), lock_(std::move(lock)) {}

    std::filesystem::path path_;
    // What keeps others away from the file (Windows: the open handle).
    std::shared_ptr<void> lock_;
};

}  // namespace veldrix::updater
