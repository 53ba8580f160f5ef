#include "state/leftover_temporary_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "common/platform.h"
#include "common/uuid.h"
#include "scratch_folder.h"
#include "state/data_files.h"

namespace veldrix::state {
namespace {

namespace fs = std::filesystem;

const std::string kUuid = "0b7e4f1a-2c3d-4e5f-8a9b-0c1d2e3f4a5b";

std::optional<std::string> target_of_temporary_path(const std::string& name) {
    return temporary_name_target(platform::path_to_utf8(
        temporary_path(fs::path("folder") / platform::path_from_utf8(name)).filename()));
}

TEST(TemporaryName, NamesTheFileItWasWrittenFor) {
    for (const std::string& name :
         std::vector<std::string>{"state.json", "session.json", "device_id",
                                  "op-" + kUuid + ".json", "a.b.c", "داده.json"}) {
        EXPECT_EQ(target_of_temporary_path(name).value_or("<none>"), name);
    }
}

TEST(TemporaryName, IsNoneForAnyOtherName) {
    for (const std::string& name : std::vector<std::string>{
             "foo.tmp",
             "state.json",
             "state.json.tmp",
             "state.tmp",
             "state." + kUuid + ".json",
             "state." + kUuid + ".json.tmp.x",
             "state." + kUuid + "json.tmp",
             "state-" + kUuid + ".json.tmp",
             "." + kUuid + ".json.tmp",
             // Upper-case digits, version 1 and a short one are not what uuid_v4 makes.
             "state.0B7E4F1A-2C3D-4E5F-8A9B-0C1D2E3F4A5B.json.tmp",
             "state.0b7e4f1a-2c3d-1e5f-8a9b-0c1d2e3f4a5b.json.tmp",
             "state.0b7e4f1a-2c3d-4e5f-8a9b-0c1d2e3f4a5.json.tmp",
             // A dot in the name before the uuid makes the last part the extension.
             "device.id." + kUuid + ".tmp",
         }) {
        EXPECT_EQ(temporary_name_target(name), std::nullopt) << name;
    }
}

class LeftoverTemporaryFiles : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        fs::create_directories(data_folder());
    }

    void make_file(const std::string& name) {
        std::ofstream(data_folder() / platform::path_from_utf8(name), std::ios::binary) << "x";
    }
    void remove_leftovers() {
        remove_leftover_temporary_files(data_folder(), [](std::string_view name) {
            return name == "state.json" || name == "session.json" || name == "device_id" ||
                   name.starts_with("op-");
        });
    }
};

TEST_F(LeftoverTemporaryFiles, OnlyTheProgramsOwnAreRemoved) {
    const std::vector<std::string> kept = {
        "foo.tmp",
        "state.json",
        "state.json.tmp",
        "other." + kUuid + ".json.tmp",
        "state.0b7e4f1a-2c3d-1e5f-8a9b-0c1d2e3f4a5b.json.tmp",
    };
    for (const auto& name : kept) {
        make_file(name);
    }
    make_file("state." + kUuid + ".json.tmp");
    make_file("session." + kUuid + ".json.tmp");
    make_file("device_id." + kUuid + ".tmp");
    make_file("op-" + kUuid + "." + kUuid + ".json.tmp");

    remove_leftovers();

    EXPECT_EQ(file_names(), (std::vector<std::string>{
                                "foo.tmp",
                                "other." + kUuid + ".json.tmp",
                                "state.0b7e4f1a-2c3d-1e5f-8a9b-0c1d2e3f4a5b.json.tmp",
                                "state.json",
                                "state.json.tmp",
                            }));
}

TEST_F(LeftoverTemporaryFiles, AFolderStaysWithWhatItHolds) {
    const std::string name = "state." + kUuid + ".json.tmp";
    fs::create_directories(data_folder() / name);
    make_file(name + "/device_id." + kUuid + ".tmp");

    remove_leftovers();

    EXPECT_TRUE(fs::exists(data_folder() / name / ("device_id." + kUuid + ".tmp")));
}

#ifndef _WIN32
TEST_F(LeftoverTemporaryFiles, APipeStays) {
    const std::string name = "session." + kUuid + ".json.tmp";
    ASSERT_EQ(::mkfifo((data_folder() / name).c_str(), 0600), 0);

    remove_leftovers();

    EXPECT_EQ(file_names(), std::vector<std::string>{name});
}
#endif

TEST_F(LeftoverTemporaryFiles, ALinkIsRemovedAndWhatItPointsToStays) {
    const fs::path elsewhere = outside("elsewhere");
    std::ofstream(elsewhere, std::ios::binary) << "kept";
    const std::string name = "state." + kUuid + ".json.tmp";
    std::error_code refused;
    fs::create_symlink(elsewhere, data_folder() / name, refused);
    if (refused) {
        GTEST_SKIP() << "no links here: " << refused.message();
    }

    remove_leftovers();

    EXPECT_TRUE(file_names().empty());
    EXPECT_EQ(read_file(elsewhere).value_or("<absent>"), "kept");
}

}  // namespace
}  // namespace veldrix::state
