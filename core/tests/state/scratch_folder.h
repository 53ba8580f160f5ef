#pragma once
// A fresh folder under the temporary folder, removed with the fixture. Its name holds Persian
// letters, as a Windows user name may.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/platform.h"
#include "common/uuid.h"
#include "state/data_files.h"

namespace veldrix::state {

class ScratchFolder : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = platform::temp_dir() / platform::path_from_utf8("veldrix-آزمون-" + uuid_v4());
        data_ = root_ / platform::path_from_utf8("داده");
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    const std::filesystem::path& data_folder() const { return data_; }
    // Beside the data folder, not in it.
    std::filesystem::path outside(std::string_view name) const {
        return root_ / platform::path_from_utf8(name);
    }

    void put(std::string_view name, std::string_view bytes) {
        std::filesystem::create_directories(data_);
        ASSERT_TRUE(write_file_atomically(data_ / name, bytes).ok());
    }
    std::string bytes_of(std::string_view name) const {
        auto content = read_file(data_ / name);
        return content ? *content : "<absent>";
    }
    std::vector<std::string> file_names() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(data_)) {
            names.push_back(platform::path_to_utf8(entry.path().filename()));
        }
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::filesystem::path root_;
    std::filesystem::path data_;
};

}  // namespace veldrix::state
