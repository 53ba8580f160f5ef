#pragma once
// A fresh folder under the temporary folder for one test, removed afterwards.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "common/platform.h"
#include "common/uuid.h"

namespace veldrix::elevation::testing {

class ScratchFolder : public ::testing::Test {
public:
    void SetUp() override {
        root_ = platform::temp_dir() /
                platform::path_from_utf8("veldrix-elevation-" + uuid_v4_simple());
        std::filesystem::create_directories(root_);
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path at(const std::string& utf8) const {
        return root_ / platform::path_from_utf8(utf8);
    }

    static std::string read_bytes(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void write_bytes(const std::filesystem::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // The files directly in a folder, by name.
    static std::vector<std::string> names_in(const std::filesystem::path& folder) {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            names.push_back(platform::path_to_utf8(entry.path().filename()));
        }
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::filesystem::path root_;
};

}  // namespace veldrix::elevation::testing
