#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "log/log_file.h"

namespace veldrix::log {
namespace {

namespace fs = std::filesystem;

class LogFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("veldrix-log-test-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
        path_ = dir_ / "Veldrix.log";
    }
    void TearDown() override { fs::remove_all(dir_); }

    void prefill(std::size_t bytes) {
        std::ofstream(path_, std::ios::binary) << std::string(bytes, 'x');
    }
    std::string contents() const {
        std::ifstream in(path_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    fs::path dir_;
    fs::path path_;
};

TEST_F(LogFileTest, AppendsToAFileUnderTheLimit) {
    prefill(39'998);
    {
        LogFile file(path_);
        file.write("a\n");
    }
    EXPECT_EQ(fs::file_size(path_), 40'000u) << "reaching the limit exactly is allowed";
}

TEST_F(LogFileTest, FileAtOrOverTheLimitWhenOpenedStartsEmpty) {
    for (std::size_t size : {40'000u, 50'000u}) {
        prefill(size);
        LogFile file(path_);
        EXPECT_EQ(fs::file_size(path_), 0u) << size;
        file.write("line\n");
        EXPECT_EQ(contents(), "line\n");
    }
}

TEST_F(LogFileTest, LineThatWouldPassTheLimitStartsANewFile) {
    prefill(39'990);
    LogFile file(path_);
    file.write(std::string(10, 'y'));  // exactly 40,000: still fits
    EXPECT_EQ(fs::file_size(path_), 40'000u);
    file.write("z\n");
    EXPECT_EQ(contents(), "z\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1)
        << "only the current file remains";
}

TEST_F(LogFileTest, OversizedLineIsWrittenToAnEmptyFile) {
    LogFile file(path_);
    const std::string big(45'000, 'b');
    file.write(big);
    EXPECT_EQ(contents(), big);
    file.write("next\n");
    EXPECT_EQ(contents(), "next\n");
}

// A link placed at the log's name: the log replaces it with a file of its own, whatever size the
// file it points to has, and writes nothing there (nor creates it).
TEST_F(LogFileTest, ALinkInItsPlaceIsReplacedNeverWrittenThrough) {
    const fs::path elsewhere = dir_ / "elsewhere";
    for (const std::size_t target_size : {0u, 100u, 50'000u}) {
        for (const bool target_exists : {true, false}) {
            SCOPED_TRACE(std::to_string(target_size) + (target_exists ? " bytes" : ", no file"));
            fs::remove(elsewhere);
            if (target_exists) {
                std::ofstream(elsewhere, std::ios::binary) << std::string(target_size, 't');
            }
            fs::remove(path_);
            std::error_code refused;
            fs::create_symlink(elsewhere, path_, refused);
            if (refused) {
                GTEST_SKIP() << "no links here: " << refused.message();
            }
            {
                LogFile file(path_);
                file.write("line\n");
            }
            EXPECT_FALSE(fs::is_symlink(path_));
            EXPECT_EQ(contents(), "line\n");
            EXPECT_EQ(fs::exists(elsewhere), target_exists);
            if (target_exists) {
                EXPECT_EQ(fs::file_size(elsewhere), target_size);
            }
        }
    }
}

TEST_F(LogFileTest, MissingFolderLeavesTheFileClosed) {
    LogFile file(dir_ / "missing" / "Veldrix.log");
    EXPECT_FALSE(file.is_open());
    file.write("ignored\n");
}

}  // namespace
}  // namespace veldrix::log
