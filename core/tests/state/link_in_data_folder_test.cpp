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

}  // namespace
}  // namespace veldrix::state
