#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

#include "common/text.h"
#include "common/uuid.h"
#include "scratch_folder.h"
#include "state/device_identity.h"

namespace veldrix::state {
namespace {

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

TEST_F(DeviceId, FailsWithAFileErrorWhenTheFileCannotBeWritten) {
    std::filesystem::create_directories(data_folder() / "device_id");
    auto identity = load_or_create_device_id(data_folder());
    ASSERT_FALSE(identity.ok());
    ASSERT_NE(identity.error().io(), nullptr);
}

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
