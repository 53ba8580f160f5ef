// A link placed in the data folder at the name of a file the program writes is replaced by the new
// file: what it points to, outside the folder, is neither changed nor created.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "scratch_folder.h"
#include "state/device_identity.h"
#include "state/state_file.h"

namespace veldrix::state {
namespace {

namespace fs = std::filesystem;

struct LinkCase {
    std::string name;
    std::string file;
    // What the link points to; none for a link to nothing.
    std::optional<std::string> target_bytes;
    std::function<bool(const fs::path& data_folder)> write;

    friend void PrintTo(const LinkCase& link, std::ostream* out) { *out << link.name; }
};

class LinkInDataFolder : public ScratchFolder, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(LinkInDataFolder, IsReplacedAndWhatItPointsToStaysAsItWas) {
    const LinkCase& link = GetParam();
    const fs::path target = outside("elsewhere");
    fs::create_directories(data_folder());
    if (link.target_bytes) {
        ASSERT_TRUE(write_file_atomically(target, *link.target_bytes).ok());
    }
    std::error_code refused;
    fs::create_symlink(target, data_folder() / link.file, refused);
    if (refused) {
        GTEST_SKIP() << "no links here: " << refused.message();
    }

    ASSERT_TRUE(link.write(data_folder()));

    EXPECT_FALSE(fs::is_symlink(data_folder() / link.file));
    EXPECT_NE(bytes_of(link.file), "<absent>");
    EXPECT_EQ(read_file(target).value_or("<absent>"), link.target_bytes.value_or("<absent>"));
    EXPECT_EQ(file_names(), std::vector<std::string>{link.file}) << "no new file left behind";
}

bool save_default_state(const fs::path& data_folder) {
    return save_state(data_folder, AppState{}).ok();
}

bool create_device_id(const fs::path& data_folder) {
    return load_or_create_device_id(data_folder).ok();
}

INSTANTIATE_TEST_SUITE_P(
    Writers, LinkInDataFolder,
    ::testing::Values(
        LinkCase{"state_to_a_file", "state.json", "{\"outside\": true}", save_default_state},
        LinkCase{"state_to_nothing", "state.json", std::nullopt, save_default_state},
        // Blank: the identity is made anew and written.
        LinkCase{"device_id_to_a_blank_file", "device_id", "  \n", create_device_id},
        LinkCase{"device_id_to_nothing", "device_id", std::nullopt, create_device_id}),
    [](const auto& info) { return info.param.name; });

// A data folder that is itself a link: every writer refuses it, so nothing of the program's is
// made where it points, not even the copy of a damaged state.json read through it.
struct LinkedFolderCase {
    std::string name;
    // Whether the write succeeded.
    std::function<bool(const fs::path& data_folder)> write;

    friend void PrintTo(const LinkedFolderCase& c, std::ostream* out) { *out << c.name; }
};

class LinkedDataFolder : public ScratchFolder,
                         public ::testing::WithParamInterface<LinkedFolderCase> {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        fs::create_directories(target());
        ASSERT_TRUE(write_file_atomically(target() / kStateFile, "{damaged").ok());
        std::error_code refused;
        fs::create_directory_symlink(target(), data_folder(), refused);
        if (refused) {
            GTEST_SKIP() << "no folder links here: " << refused.message();
        }
    }

    fs::path target() const { return outside("target"); }
    std::vector<std::string> target_names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(target())) {
            names.push_back(platform::path_to_utf8(entry.path().filename()));
        }
        return names;
    }
};

TEST_P(LinkedDataFolder, IsRefusedAndNothingIsMadeWhereItPoints) {
    EXPECT_FALSE(GetParam().write(data_folder()));
    EXPECT_EQ(target_names(), std::vector<std::string>{kStateFile});
    EXPECT_EQ(read_file(target() / kStateFile).value_or("<absent>"), "{damaged");
}

INSTANTIATE_TEST_SUITE_P(
    Writers, LinkedDataFolder,
    ::testing::Values(LinkedFolderCase{"save_state", save_default_state},
                      LinkedFolderCase{"device_id", create_device_id},
                      LinkedFolderCase{
                          "any_file",
                          [](const fs::path& data_folder) {
                              return write_file_atomically(data_folder / "notes", "x").ok();
                          }}),
    [](const auto& info) { return info.param.name; });

// Damaged content read through the link reads as the default state, but its copy is not kept
// where the link points.
TEST_F(LinkedDataFolder, ALoadThroughItKeepsNoCopyWhereItPoints) {
    const auto loaded = load_state(data_folder());
    ASSERT_TRUE(loaded.ok());
    EXPECT_EQ(*loaded, AppState{});
    EXPECT_EQ(target_names(), std::vector<std::string>{kStateFile});
}

TEST_F(LinkedDataFolder, TheDeviceIdentitysFailureNamesTheFile) {
    const auto identity = load_or_create_device_id(data_folder());
    ASSERT_FALSE(identity.ok());
    ASSERT_NE(identity.error().io(), nullptr);
    const std::string& description = identity.error().io()->description;
    EXPECT_TRUE(description.starts_with("device_id: ")) << description;
    EXPECT_EQ(description.find(platform::path_to_utf8(data_folder().filename())), std::string::npos)
        << "its name, not its path: " << description;
    EXPECT_EQ(identity.error().display_text(), "خطای فایل: " + description);
}

}  // namespace
}  // namespace veldrix::state
