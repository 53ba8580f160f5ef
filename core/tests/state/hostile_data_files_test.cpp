// What stands at a data file's name instead of a small regular file: the read fails at once,
// without waiting for a writer or reading without end, and is not taken for a missing file.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <system_error>
#include <tuple>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "scratch_folder.h"
#include "state/device_identity.h"
#include "state/state_file.h"

namespace veldrix::state {
namespace {

namespace fs = std::filesystem;

void write_plain(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Makes the entry at `at`, with anything it points to at `beside` (outside the data folder);
// false when this system cannot make it.
using Make = std::function<bool(const fs::path& at, const fs::path& beside)>;

bool make_link(const fs::path& target, const fs::path& at) {
    std::error_code refused;
    fs::create_symlink(target, at, refused);
    return !refused;
}

struct Hostile {
    std::string name;
    Make make;

    friend void PrintTo(const Hostile& hostile, std::ostream* out) { *out << hostile.name; }
};

const Hostile kHostile[] = {
#ifndef _WIN32
    {"fifo", [](const fs::path& at, const fs::path&) { return ::mkfifo(at.c_str(), 0600) == 0; }},
    {"link_to_a_fifo",
     [](const fs::path& at, const fs::path& beside) {
         return ::mkfifo(beside.c_str(), 0600) == 0 && make_link(beside, at);
     }},
    {"link_to_dev_zero",
     [](const fs::path& at, const fs::path&) { return make_link("/dev/zero", at); }},
#endif
    {"folder", [](const fs::path& at, const fs::path&) { return fs::create_directory(at); }},
    {"file_above_the_bound",
     [](const fs::path& at, const fs::path&) {
         write_plain(at, std::string(kMaxDataFileBytes + 1, ' '));
         return true;
     }},
};

const char* const kDataFiles[] = {kStateFile, "session.json", kDeviceIdFile};

class HostileDataFile : public ScratchFolder,
                        public ::testing::WithParamInterface<std::tuple<Hostile, const char*>> {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        fs::create_directories(data_folder());
        if (!hostile().make(at(), outside("beside"))) {
            GTEST_SKIP() << "cannot make a " << hostile().name << " here";
        }
    }

    const Hostile& hostile() const { return std::get<0>(GetParam()); }
    fs::path at() const { return data_folder() / std::get<1>(GetParam()); }
};

TEST_P(HostileDataFile, FailsAtOnceAndIsNoMissingFile) {
    const auto read = read_file(at());
    ASSERT_FALSE(read);
    EXPECT_FALSE(read.error().missing) << read.error().description;
    EXPECT_FALSE(read.error().description.empty());
}

INSTANTIATE_TEST_SUITE_P(Entries, HostileDataFile,
                         ::testing::Combine(::testing::ValuesIn(kHostile),
                                            ::testing::ValuesIn(kDataFiles)),
                         [](const auto& info) {
                             std::string file = std::get<1>(info.param);
                             std::replace(file.begin(), file.end(), '.', '_');
                             return std::get<0>(info.param).name + "_at_" + file;
                         });

class DataFileRead : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        fs::create_directories(data_folder());
    }
};

TEST_F(DataFileRead, IsMissingOnlyWhenNothingIsThere) {
    const auto absent = read_file(data_folder() / kStateFile);
    ASSERT_FALSE(absent);
    EXPECT_TRUE(absent.error().missing) << absent.error().description;

    const auto no_folder = read_file(data_folder() / "absent" / kStateFile);
    ASSERT_FALSE(no_folder);
    EXPECT_TRUE(no_folder.error().missing) << no_folder.error().description;

    // A plain file where the path needs a folder.
    write_plain(data_folder() / "plain", "x");
    const auto under_a_file = read_file(data_folder() / "plain" / kStateFile);
    ASSERT_FALSE(under_a_file);
    EXPECT_TRUE(under_a_file.error().missing) << under_a_file.error().description;
}

TEST_F(DataFileRead, ReadsARegularFileUpToTheBound) {
    const std::string largest(kMaxDataFileBytes, ' ');
    write_plain(data_folder() / kStateFile, largest);
    EXPECT_EQ(read_file(data_folder() / kStateFile).value_or("<failed>"), largest);
}

TEST_F(DataFileRead, FollowsALinkToARegularFile) {
    write_plain(outside("elsewhere"), "{}");
    if (!make_link(outside("elsewhere"), data_folder() / kDeviceIdFile)) {
        GTEST_SKIP() << "no links here";
    }
    EXPECT_EQ(read_file(data_folder() / kDeviceIdFile).value_or("<failed>"), "{}");
}

}  // namespace
}  // namespace veldrix::state
