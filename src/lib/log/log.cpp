#include "log.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>

#include "log_file.h"
#include "redaction.h"

namespace veldrix::log {

namespace {

struct Logger {
    std::mutex mutex;
    std::unique_ptr<LogFile> file;
};

Logger& logger() {
    // Never destroyed: lines may still come from worker threads while the process ends.
    static Logger* instance = new Logger;
    return *instance;
}

}  // namespace

void start(const std::filesystem::path& file) {
    std::error_code ignored;
    std::filesystem::create_directories(file.parent_path(), ignored);
    auto opened = std::make_unique<LogFile>(file);
    Logger& state = logger();
    std::lock_guard lock(state.mutex);
    state.file = std::move(opened);
}

void write(std::string_view target, Level level, std::string_view message) {
    std::string line =
        format_line(std::chrono::system_clock::now(), target, level, redact(message));
    line += '\n';
    Logger& state = logger();
    std::lock_guard lock(state.mutex);
    std::fwrite(line.data(), 1, line.size(), stdout);
    if (state.file) {
        state.file->write(line);
    }
}

void flush() {
    Logger& state = logger();
    std::lock_guard lock(state.mutex);
    std::fflush(stdout);
}

}  // namespace veldrix::log
