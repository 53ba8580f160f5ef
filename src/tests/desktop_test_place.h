#pragma once
// A place of its own for each test's desktop entries: a temporary folder on Linux, a temporary
// key under HKEY_CURRENT_USER on Windows. Removed afterwards.

#include <filesystem>
#include <random>
#include <string>

#ifdef _WIN32
#include "desktop/registry_windows.h"
#endif

namespace veldrix::desktop {

class TestPlace {
public:
    TestPlace() {
        const std::string unique = "veldrix-test-" + std::to_string(std::random_device{}());
#ifdef _WIN32
        location_ = "Software\\VeldrixTests\\" + unique;
#else
        location_ = (std::filesystem::temp_directory_path() / unique).string();
#endif
    }
    ~TestPlace() {
#ifdef _WIN32
        (void)registry::delete_tree(location_);
#else
        std::filesystem::remove_all(location_);
#endif
    }
    const std::string& location() const {
        return location_;
    }

private:
    std::string location_;
};

}  // namespace veldrix::desktop
