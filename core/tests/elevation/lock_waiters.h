#pragma once
// Linux only: whether a taker waits for a lock on a file, from the kernel's table of locks, which
// lists each blocked taker after "->" with the file's inode. Lets a test act exactly once another
// thread or process is blocked on the lock.

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace veldrix::elevation::testing {

inline bool someone_waits_for_lock(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) {
        return false;
    }
    // "1: -> FLOCK  ADVISORY  WRITE <pid> <major>:<minor>:<inode> 0 EOF"
    const std::string inode = ":" + std::to_string(info.st_ino) + " ";
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
        if (line.find("->") != std::string::npos && line.find(inode) != std::string::npos) {
            return true;
        }
    }
    return false;
}

}  // namespace veldrix::elevation::testing
