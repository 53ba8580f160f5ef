#pragma once
// The log file with its size rule: a file that already holds 40,000 bytes or more when it is
// opened, or a non-empty file that one more line would take past 40,000 bytes, is deleted and
// started anew, so only the current file remains. A link at the file's name is replaced by a new
// file, never written through.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string_view>

namespace veldrix::log {

class LogFile {
public:
    static constexpr std::uintmax_t max_bytes = 40'000;

    // Opens (creating) the file for appending; stays closed when the file cannot be opened.
    explicit LogFile(std::filesystem::path path);
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    bool is_open() const { return file_ != nullptr; }
    // Writes the bytes as they are (the caller adds the line end) and flushes them.
    void write(std::string_view line);

private:
    void open_fresh();
    void open_append();

    std::filesystem::path path_;
    std::FILE* file_ = nullptr;
    std::uintmax_t size_ = 0;
};

}  // namespace veldrix::log
