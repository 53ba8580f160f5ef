#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include "common/text.h"
#include "common/uuid.h"
#include "scratch_folder.h"
#include "state/device_identity.h"

namespace veldrix::state {
namespace {

namespace fs = std::filesystem;

class DeviceId : public ScratchFolder {};

TEST_F(DeviceId, IsCreatedOnceAndKept) {
    auto created = load_or_create_device_id(data_folder());
    ASSERT_TRUE(created.ok());
    EXPECT_TRUE(is_uuid_v4(*created)) << *created;
    EXPECT_EQ(bytes_of("device_id"), *created) << "36 characters, no line end";

    auto again = load_or_create_device_id(data_folder());
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(*again, *created);
}

struct StoredCase {
    std::string name;
    std::string file;
    std::string identity;
};

class StoredDeviceId : public ScratchFolder, public ::testing::WithParamInterface<StoredCase> {};

TEST_P(StoredDeviceId, IsReturnedTrimmedAndTheFileKept) {
    put("device_id", GetParam().file);
    auto identity = load_or_create_device_id(data_folder());
    ASSERT_TRUE(identity.ok());
    EXPECT_EQ(*identity, GetParam().identity);
    EXPECT_EQ(bytes_of("device_id"), GetParam().file);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StoredDeviceId,
    ::testing::Values(StoredCase{"plain", "0b7e4f1a-2c3d-4e5f-8a9b-0c1d2e3f4a5b",
                                 "0b7e4f1a-2c3d-4e5f-8a9b-0c1d2e3f4a5b"},
                      StoredCase{"line_end", "0b7e4f1a-2c3d-4e5f-8a9b-0c1d2e3f4a5b\r\n",
                                 "0b7e4f1a-2c3d-4e5f-8a9b-0c1d2e3f4a5b"},
                      StoredCase{"unicode_white_space", "\xC2\xA0\t id-\xD8\xB4 \xE2\x80\x83\n",
                                 "id-\xD8\xB4"},
                      StoredCase{"any_text", "not a uuid", "not a uuid"}),
    [](const auto& info) { return info.param.name; });

class ReplacedDeviceId : public ScratchFolder, public ::testing::WithParamInterface<std::string> {};

TEST_P(ReplacedDeviceId, IsANewIdentityWrittenOverTheFile) {
    put("device_id", GetParam());
    auto identity = load_or_create_device_id(data_folder());
    ASSERT_TRUE(identity.ok());
    EXPECT_TRUE(is_uuid_v4(*identity)) << *identity;
    EXPECT_EQ(bytes_of("device_id"), *identity);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReplacedDeviceId,
                         ::testing::Values("", "   ", "\r\n\t \xE2\x80\x83",
                                           "\xFF\xFE"
                                           "abc"));

TEST_F(DeviceId, IsCreatedInMissingFolders) {
    auto nested = data_folder() / "a" / "b";
    auto identity = load_or_create_device_id(nested);
    ASSERT_TRUE(identity.ok());
    EXPECT_EQ(read_file(nested / "device_id").value_or(""), *identity);
}

TEST_F(DeviceId, FailsWithAFileErrorWhenTheFolderCannotBeMade) {
    put("blocker", "x");
    auto identity = load_or_create_device_id(data_folder() / "blocker");
    ASSERT_FALSE(identity.ok());
    ASSERT_NE(identity.error().io(), nullptr);
    EXPECT_EQ(identity.error().display_text(), "خطای فایل: " + identity.error().io()->description);
    EXPECT_EQ(identity.error().io()->description.find("blocker"), std::string::npos)
        << "the system's text, without the path: " << identity.error().io()->description;
}

// What may stand at the file's name instead of a regular file, put there by a tool or by hand. It
// holds nothing the user set, so it never fails a sign-in for good: the new file replaces what the
// rename can replace (a link, a pipe) and a folder is moved aside, as it is.
struct EntryCase {
    std::string name;
    // Makes the entry at `at`, anything it points to at `beside`; false where this system cannot.
    std::function<bool(const fs::path& at, const fs::path& beside)> make;
    bool moved_aside;

    friend void PrintTo(const EntryCase& entry, std::ostream* out) { *out << entry.name; }
};

bool link_made(const fs::path& target, const fs::path& at) {
    std::error_code refused;
    fs::create_symlink(target, at, refused);
    return !refused;
}

bool folder_with_a_file(const fs::path& at) {
    fs::create_directories(at);
    std::ofstream(at / "kept.txt") << "kept";
    return true;
}

class EntryAtDeviceId : public ScratchFolder, public ::testing::WithParamInterface<EntryCase> {
protected:
    // A folder's names with each file's content, links not followed; nothing unless a folder.
    static std::vector<std::string> everything_in(const fs::path& folder) {
        std::vector<std::string> found;
        if (!fs::is_directory(fs::symlink_status(folder))) {
            return found;
        }
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            std::string name = platform::path_to_utf8(fs::relative(entry.path(), folder));
            if (entry.is_symlink()) {
                name += " -> " + platform::path_to_utf8(fs::read_symlink(entry.path()));
            } else if (entry.is_regular_file()) {
                name += ": " + read_file(entry.path()).value_or("<unreadable>");
            }
            found.push_back(std::move(name));
        }
        std::sort(found.begin(), found.end());
        return found;
    }
};

TEST_P(EntryAtDeviceId, GivesWayToANewIdentity) {
    fs::create_directories(data_folder());
    const fs::path at = data_folder() / kDeviceIdFile;
    const fs::path beside = outside("beside");
    if (!GetParam().make(at, beside)) {
        GTEST_SKIP() << "cannot make " << GetParam().name << " here";
    }
    const auto held = everything_in(at);
    const auto pointed_to = everything_in(beside);

    auto identity = load_or_create_device_id(data_folder());
    ASSERT_TRUE(identity.ok()) << identity.error().display_text();
    EXPECT_TRUE(is_uuid_v4(*identity)) << *identity;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(at)));
    EXPECT_EQ(bytes_of(kDeviceIdFile), *identity);
    EXPECT_EQ(everything_in(beside), pointed_to) << "what a link pointed to stays as it was";

    auto names = file_names();
    std::erase(names, std::string(kDeviceIdFile));
    if (!GetParam().moved_aside) {
        EXPECT_EQ(names, std::vector<std::string>{});
        return;
    }
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(names[0].starts_with("device_id.") && names[0].ends_with(".moved")) << names[0];
    EXPECT_EQ(everything_in(data_folder() / names[0]), held);
}

const EntryCase kEntryCases[] = {
    {"empty_folder", [](const fs::path& at, const fs::path&) { return fs::create_directory(at); },
     true},
    {"folder_with_a_file",
     [](const fs::path& at, const fs::path&) { return folder_with_a_file(at); }, true},
    {"link_to_a_folder",
     [](const fs::path& at, const fs::path& beside) {
         return folder_with_a_file(beside) && link_made(beside, at);
     },
     false},
    {"link_to_nothing",
     [](const fs::path& at, const fs::path& beside) { return link_made(beside, at); }, false},
#ifndef _WIN32
    {"pipe", [](const fs::path& at, const fs::path&) { return ::mkfifo(at.c_str(), 0600) == 0; },
     false},
#endif
};

INSTANTIATE_TEST_SUITE_P(Entries, EntryAtDeviceId, ::testing::ValuesIn(kEntryCases),
                         [](const auto& info) { return info.param.name; });

// Sets or unsets COMPUTERNAME for one test.
class ComputerName : public ::testing::Test {
protected:
    void TearDown() override { assign(std::nullopt); }

    static void assign(const std::optional<std::string>& value) {
#ifdef _WIN32
        SetEnvironmentVariableW(L"COMPUTERNAME",
                                value ? platform::to_wide(*value).c_str() : nullptr);
#else
        if (value) {
            ::setenv("COMPUTERNAME", value->c_str(), 1);
        } else {
            ::unsetenv("COMPUTERNAME");
        }
#endif
    }
};

TEST_F(ComputerName, IsTheVariableUnchanged) {
    assign(" رایانه-DESK ");
    EXPECT_EQ(read_device_name(), " رایانه-DESK ");
    assign("");
    EXPECT_EQ(read_device_name(), "");
}

TEST_F(ComputerName, UnsetGivesWindows) {
    assign(std::nullopt);
    EXPECT_EQ(read_device_name(), "windows");
}

#ifndef _WIN32
TEST_F(ComputerName, NotUnicodeGivesWindows) {
    assign("DESK\xFF");
    EXPECT_EQ(read_device_name(), "windows");
}
#endif

TEST(StoreErrorText, HasTheSentenceOfItsVariant) {
    EXPECT_EQ(StoreError(StoreError::Io{"no disk"}).display_text(), "خطای فایل: no disk");
    // The credential sentence carries a zero-width non-joiner inside its second word.
    EXPECT_EQ(StoreError(StoreError::Win32{1312}).display_text(),
              "\xD8\xAE\xD8\xB7\xD8\xA7\xDB\x8C \xD8\xB0\xD8\xAE\xDB\x8C\xD8\xB1\xD9\x87"
              "\xE2\x80\x8C"
              "\xD8\xB3\xD8\xA7\xD8\xB2\xDB\x8C \xD8\xA7\xD8\xB9\xD8\xAA\xD8\xA8\xD8\xA7\xD8\xB1"
              "\xD9\x86\xD8\xA7\xD9\x85\xD9\x87 (\xDA\xA9\xD8\xAF 1312)");
    EXPECT_EQ(StoreError(StoreError::Win32{4294967295u}).display_text(),
              "خطای ذخیره\u200Cسازی اعتبارنامه (کد 4294967295)");
}

}  // namespace
}  // namespace veldrix::state
