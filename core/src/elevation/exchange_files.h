#pragma once
// How the elevated helper reads the request file and creates the result file. The folder they
// share can be written by other programs of the user (Windows) while the helper runs with
// administrator rights, so the helper reads only small regular files and never writes through a
// link, a junction or another reparse point. Failures carry the system's text.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "common/owned_file.h"
#include "common/result.h"

namespace veldrix::elevation {

// Far above any request or result the program writes.
inline constexpr std::size_t kMaxExchangeFileBytes = 64 * 1024;

// The whole file, read once (state::read_file). A pipe, a device, a folder or a file above
// kMaxExchangeFileBytes fails instead of blocking or filling the memory.
Result<std::string, std::string> read_exchange_file(const std::filesystem::path& path);

// A file that create_exchange_file made and holds open, so that the helper can claim its result
// file before it acts and write the result once it is known.
class NewExchangeFile {
public:
    // Writes the bytes, flushes them to the disk (on Linux the folder's entry too) and closes the
    // file; when that fails, the file is removed.
    Status<std::string> write(std::string_view bytes) &&;

private:
    friend Result<NewExchangeFile, std::string> create_exchange_file(
        const std::filesystem::path& path);
#ifdef _WIN32
    NewExchangeFile(std::filesystem::path path, OwnedHandle file)
        : path_(std::move(path)), file_(std::move(file)) {}
#else
    NewExchangeFile(std::filesystem::path path, OwnedDescriptor folder, OwnedDescriptor file)
        : path_(std::move(path)), folder_(std::move(folder)), file_(std::move(file)) {}
#endif

    std::filesystem::path path_;
#ifdef _WIN32
    OwnedHandle file_;
#else
    OwnedDescriptor folder_;  // where the file is removed again
    OwnedDescriptor file_;
#endif
};

// Creates an empty file that does not exist yet, in a folder that is itself no link or reparse
// point; anything already at the path, a dangling link included, fails.
Result<NewExchangeFile, std::string> create_exchange_file(const std::filesystem::path& path);

}  // namespace veldrix::elevation
