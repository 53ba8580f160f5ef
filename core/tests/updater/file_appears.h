#pragma once
// Waiting for a file that another process writes: the started installer and the relaunched
// program leave one behind.

#include <chrono>
#include <filesystem>
#include <thread>

namespace veldrix::updater {

// True once `path` exists; false when `limit` passes first.
inline bool file_appears(const std::filesystem::path& path, std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!std::filesystem::exists(path)) {
        if (std::chrono::steady_clock::now() > until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

}  // namespace veldrix::updater
