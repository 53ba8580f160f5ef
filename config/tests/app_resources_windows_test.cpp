// The executable's resources as Windows reads them back: the test executable links the same
// resource object as the program.
#include <windows.h>
#include <winver.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "config/app_version.h"

namespace {

constexpr WORD kEnglishUs = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);  // 1033

// Raw bytes of one resource of this executable in the US English language; an empty string means
// not found, which callers test for.
std::string resource(LPCWSTR type, WORD id) {
    HRSRC found = FindResourceExW(nullptr, type, MAKEINTRESOURCEW(id), kEnglishUs);
    if (found == nullptr) {
        return {};
    }
    HGLOBAL loaded = LoadResource(nullptr, found);
    const auto* bytes = static_cast<const char*>(LockResource(loaded));
    return std::string(bytes, SizeofResource(nullptr, found));
}

// Reads `size` bytes from `at` with the lowest byte first, e.g. bytes 06 00 give 6; at() throws if
// the range runs past the end.
std::uint32_t little_endian(const std::string& bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value = value << 8 | static_cast<unsigned char>(bytes.at(at + i));
    }
    return value;
}

// Loads the running executable's whole version block afresh for each test so the queries below
// read from it.
class VersionResource : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t path[MAX_PATH];
        ASSERT_GT(GetModuleFileNameW(nullptr, path, MAX_PATH), 0u);
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
        ASSERT_GT(size, 0u);
        block_.resize(size);
        ASSERT_TRUE(GetFileVersionInfoW(path, 0, size, block_.data()));
    }

    // Looks up a string under the same language and code page block that the Translation test
    // checks; a missing or empty value gives "<missing>", which then shows in the failed
    // comparison.
    std::wstring text(const wchar_t* name) {
        void* value = nullptr;
        UINT length = 0;
        const std::wstring query = std::wstring(L"\\StringFileInfo\\000004b0\\") + name;
        if (!VerQueryValueW(block_.data(), query.c_str(), &value, &length) || length == 0) {
            return L"<missing>";
        }
        return std::wstring(static_cast<const wchar_t*>(value));
    }

    std::vector<std::uint8_t> block_;
};

// Widens byte by byte, which is correct only for ASCII text such as the version string.
std::wstring wide(const char* ascii) {
    return std::wstring(ascii, ascii + std::char_traits<char>::length(ascii));
}

TEST_F(VersionResource, FixedPartCarriesTheVersionWithAZeroFourthPart) {
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block_.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    // MAKELONG takes the low word first: major sits in the high word of MS, patch in the high word
    // of LS, and the fourth part is 0, e.g. 1.2.3 gives 0x00010002 and 0x00030000.
    const DWORD high = MAKELONG(veldrix::kAppVersionMinor, veldrix::kAppVersionMajor);
    const DWORD low = MAKELONG(0, veldrix::kAppVersionPatch);
    EXPECT_EQ(fixed->dwFileVersionMS, high);
    EXPECT_EQ(fixed->dwFileVersionLS, low);
    EXPECT_EQ(fixed->dwProductVersionMS, high);
    EXPECT_EQ(fixed->dwProductVersionLS, low);
    EXPECT_EQ(fixed->dwFileFlagsMask, 0x3Fu);
    EXPECT_EQ(fixed->dwFileFlags, 0u);
    EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS_NT_WINDOWS32));
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
    EXPECT_EQ(fixed->dwFileSubtype, 0u);
    EXPECT_EQ(fixed->dwFileDateMS, 0u);
    EXPECT_EQ(fixed->dwFileDateLS, 0u);
}

TEST_F(VersionResource, StringTableAndTranslation) {
    EXPECT_EQ(text(L"CompanyName"), L"Bramblewort");
    EXPECT_EQ(text(L"FileDescription"), L"Veldrix");
    EXPECT_EQ(text(L"FileVersion"), wide(veldrix::kAppVersion));
    EXPECT_EQ(text(L"ProductName"), L"Veldrix");
    EXPECT_EQ(text(L"ProductVersion"), wide(veldrix::kAppVersion));

    WORD* translation = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block_.data(), L"\\VarFileInfo\\Translation",
                               reinterpret_cast<void**>(&translation), &length));
    // Four bytes are one pair of words, the language followed by the code page.
    ASSERT_EQ(length, 4u);
    EXPECT_EQ(translation[0], 0x0000);
    EXPECT_EQ(translation[1], 0x04B0);
    EXPECT_FALSE(resource(RT_VERSION, 1).empty()) << "version resource 1 in language 1033";
}

TEST(IconGroup, SixPngImagesOf16To256PixelsWithIds1To6) {
    const std::string group = resource(RT_GROUP_ICON, 32512);
    // A 6-byte header plus six 14-byte entries, 90 bytes in all.
    ASSERT_EQ(group.size(), 6u + 6u * 14u);
    // Offset 2 is the resource type, where 1 means icons; offset 4 is the image count.
    EXPECT_EQ(little_endian(group, 2, 2), 1u);
    ASSERT_EQ(little_endian(group, 4, 2), 6u);
    const std::uint32_t sizes[] = {16, 24, 32, 48, 64, 256};
    for (int i = 0; i < 6; ++i) {
        const std::size_t entry = 6 + 14 * i;
        // Byte 0 of an entry is the width, and 0 stands for 256 in this format.
        const std::uint32_t side = little_endian(group, entry, 1);
        EXPECT_EQ(side == 0 ? 256u : side, sizes[i]);
        // Entry offsets: 6 is the bit count, 8 is the image's byte size and 12 is its resource id.
        EXPECT_EQ(little_endian(group, entry + 6, 2), 32u);
        const auto id = static_cast<WORD>(little_endian(group, entry + 12, 2));
        EXPECT_EQ(id, i + 1);
        const std::string image = resource(RT_ICON, id);
        EXPECT_EQ(image.size(), little_endian(group, entry + 8, 4));
        // Every image must begin with the 8-byte PNG file signature.
        EXPECT_EQ(image.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << "image " << id;
    }
}

// Adds one to the int behind `count` for each language of a manifest, so the total counts name and
// language pairs.
BOOL CALLBACK count_language(HMODULE, LPCWSTR, LPCWSTR, WORD, LONG_PTR count) {
    ++*reinterpret_cast<int*>(count);
    return TRUE;
}

BOOL CALLBACK count_manifests(HMODULE module, LPCWSTR type, LPWSTR name, LONG_PTR count) {
    EnumResourceLanguagesW(module, type, name, count_language, count);
    return TRUE;
}

TEST(Manifest, OneManifestAskingForCommonControls6AndNoExecutionLevel) {
    int manifests = 0;
    EnumResourceNamesW(nullptr, RT_MANIFEST, count_manifests,
                       reinterpret_cast<LONG_PTR>(&manifests));
    // Exactly one manifest across all names and languages.
    EXPECT_EQ(manifests, 1);
    const std::string manifest = resource(RT_MANIFEST, 1);
    ASSERT_FALSE(manifest.empty()) << "manifest 1 in language 1033";
    for (const char* part :
         {"name=\"Microsoft.Windows.Common-Controls\"", "type=\"win32\"", "version=\"6.0.0.0\"",
          "processorArchitecture=\"*\"", "publicKeyToken=\"6595b64144ccf1df\"", "language=\"*\""}) {
        EXPECT_NE(manifest.find(part), std::string::npos) << part;
    }
    // Neither an execution-level request nor its enclosing block may appear in the manifest.
    EXPECT_EQ(manifest.find("requestedExecutionLevel"), std::string::npos);
    EXPECT_EQ(manifest.find("trustInfo"), std::string::npos);
}

}  // namespace
