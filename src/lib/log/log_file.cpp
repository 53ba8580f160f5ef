#include "log_file.h"

#include <system_error>

#include "log_file_open.h"

namespace veldrix::log {

LogFile::LogFile(std::filesystem::path path) : path_(std::move(path)) {
    std::error_code error;
    const auto existing = std::filesystem::file_size(path_, error);
    if (!error && existing >= max_bytes) {
        open_fresh();
    } else {
        open_append();
    }
}

LogFile::~LogFile() {
    if (file_) {
        std::fclose(file_);
    }
}

void LogFile::open_append() {
    file_ = open_log_for_append(path_);
    if (file_) {
        std::fseek(file_, 0, SEEK_END);
        const long position = std::ftell(file_);
        size_ = position > 0 ? static_cast<std::uintmax_t>(position) : 0;
    }
}

void LogFile::open_fresh() {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
    file_ = open_log_for_append(path_);
    size_ = 0;
}

void LogFile::write(std::string_view line) {
    if (!file_) {
        return;
    }
    if (size_ > 0 && size_ + line.size() > max_bytes) {
        open_fresh();
        if (!file_) {
            return;
        }
    }
    size_ += std::fwrite(line.data(), 1, line.size(), file_);
    std::fflush(file_);
}

}  // namespace veldrix::log
