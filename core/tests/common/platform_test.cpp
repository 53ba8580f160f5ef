/*
 * Tests how the platform layer moves text across the operating-system boundary: environment
 * variables, file paths, the temp folder, the executable path and command-line arguments. Each
 * test round-trips Persian text that has a zero-width non-joiner inside it. Each test also checks
 * that bytes or UTF-16 units that are not valid Unicode are either replaced with U+FFFD or
 * refused. Variable and folder names get a fresh UUID so runs never meet each other's leftovers.
 * The Windows build adds tests for wide-string conversion and command-line splitting, and
 * elsewhere the arguments must be UTF-8.
 */
#include "common/platform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/uuid.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cstdlib>
#endif

namespace veldrix::platform {
namespace {

namespace fs = std::filesystem;

// The U+200C in the middle is invisible and easy to lose, so any conversion that drops or mangles
// it fails the comparisons below.
const std::string kPersian = "کاربر\u200cگرامی";

// Sets or removes a variable through the system's own interface (the wide one on Windows).
void set_env(const std::string& name, const std::optional<std::string>& value) {
#ifdef _WIN32
    // A missing value passes null, which deletes the variable instead of setting it to an empty
    // string.
    SetEnvironmentVariableW(to_wide(name).c_str(), value ? to_wide(*value).c_str() : nullptr);
#else
    if (value) {
        // The final 1 overwrites an existing value, so later calls in a test replace earlier ones.
        setenv(name.c_str(), value->c_str(), 1);
    } else {
        unsetenv(name.c_str());
    }
#endif
}

TEST(EnvVar, ReadsUnicodeValues) {
    // The random suffix makes the variable absent at the start and unique across repeated or
    // parallel runs.
    const std::string name = "VELDRIX_TEST_" + uuid_v4_simple();
    EXPECT_EQ(env_var(name), std::nullopt);
    set_env(name, kPersian);
    EXPECT_EQ(env_var(name), kPersian);
    // An empty value must read back as an empty string, not as unset, so the two states stay
    // distinct.
    set_env(name, "");
    EXPECT_EQ(env_var(name), "");
    const std::string long_value(5000, 'x');  // longer than the first buffer
    set_env(name, long_value);
    EXPECT_EQ(env_var(name), long_value);
    // After removal, env_var reports nullopt again, and the process environment is left as the
    // test found it.
    set_env(name, std::nullopt);
    EXPECT_EQ(env_var(name), std::nullopt);
}

TEST(EnvVar, AValueThatIsNotUnicodeReadsAsUnset) {
    const std::string name = "VELDRIX_TEST_" + uuid_v4_simple();
#ifdef _WIN32
    // 0xD800 is a high surrogate with nothing after it to pair with, so this value has no UTF-8
    // form.
    const wchar_t lone_surrogate[] = {L'a', wchar_t(0xD800), L'\0'};
    SetEnvironmentVariableW(to_wide(name).c_str(), lone_surrogate);
#else
    // The byte 0xFF never occurs in UTF-8, so this value is invalid text on POSIX.
    setenv(name.c_str(), "a\xFF", 1);
#endif
    // Invalid text reads as unset, not as a repaired string.
    EXPECT_EQ(env_var(name), std::nullopt);
    set_env(name, std::nullopt);
}

TEST(Paths, PersianNamesRoundTripThroughTheFileSystem) {
    // The folder name mixes Persian text with a UUID, so each run gets a new non-ASCII folder.
    const fs::path dir = temp_dir() / path_from_utf8("veldrix-" + kPersian + "-" + uuid_v4());
    const std::string file_name = "وضعیت.json";
    // create_directories returns false when the folder already exists, so this also proves the
    // name was unused.
    ASSERT_TRUE(fs::create_directories(dir));
    const fs::path file = dir / path_from_utf8(file_name);
    {
        // Binary mode writes exactly the two bytes "{}", with no newline translation, so the
        // read-back can compare exactly.
        std::ofstream out(file, std::ios::binary);
        out << "{}";
    }
    // The name the file system lists is the one written, as UTF-8 and as the exact path.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.push_back(path_to_utf8(entry.path().filename()));
    }
    EXPECT_EQ(names, std::vector<std::string>{file_name});
    // Converting to UTF-8 and back must give an equal path, so nothing is lost on the way.
    EXPECT_EQ(path_from_utf8(path_to_utf8(file)), file);
    // For a valid name, the strict and the lossy conversions agree.
    EXPECT_EQ(path_to_utf8_strict(file), path_to_utf8(file));
    std::ifstream in(path_from_utf8(path_to_utf8(file)), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "{}");
    in.close();
#ifdef _WIN32
    // The UTF-8 form is widened again and handed straight to the wide Win32 call, so the file must
    // also be found outside std::filesystem.
    EXPECT_NE(GetFileAttributesW(to_wide(path_to_utf8(file)).c_str()), INVALID_FILE_ATTRIBUTES);
#endif
    // remove_all deletes the file together with its folder.
    fs::remove_all(dir);
}

TEST(Paths, TextThatIsNotUnicodeIsReplacedOrRefused) {
#ifdef _WIN32
    // 0xDC00 is a low surrogate with no high surrogate before it.
    const fs::path path(std::wstring{L'a', wchar_t(0xDC00), L'b'});
#else
    const fs::path path(
        std::string("a\xFF"
                    "b"));
#endif
    // The lossy form puts one U+FFFD (bytes EF BF BD) where the bad unit was and keeps the letters
    // on both sides.
    EXPECT_EQ(path_to_utf8(path),
              "a\xEF\xBF\xBD"
              "b");
    // The strict form refuses the same path outright.
    EXPECT_EQ(path_to_utf8_strict(path), std::nullopt);
}

TEST(Folders, TempDirAndExecutableExist) {
    const fs::path temp = temp_dir();
    EXPECT_TRUE(fs::is_directory(temp)) << path_to_utf8(temp);
    // has_filename is false for a path that ends in a separator, so this rejects a trailing slash
    // from temp_dir.
    EXPECT_TRUE(temp.has_filename()) << "no trailing separator: " << path_to_utf8(temp);

    const auto executable = current_executable();
    ASSERT_TRUE(executable.ok()) << executable.error();
    EXPECT_TRUE(executable->is_absolute());
    // This expects the test binary to be named common_tests, so renaming the build target breaks
    // this check.
    EXPECT_EQ(path_to_utf8(executable->stem()), "common_tests");
    EXPECT_TRUE(fs::is_regular_file(*executable)) << path_to_utf8(*executable);
}

#ifdef _WIN32

TEST(Wide, ConvertsWithReplacement) {
    // On valid text, to_wide and from_wide undo each other.
    EXPECT_EQ(to_wide(kPersian), L"کاربر\u200cگرامی");
    EXPECT_EQ(from_wide(L"کاربر\u200cگرامی"), kPersian);
    // The bad byte 0xFF becomes a single wide U+FFFD.
    EXPECT_EQ(to_wide("a\xFF"), L"a\uFFFD");
    // A lone high surrogate becomes the three UTF-8 bytes of U+FFFD, followed by x.
    EXPECT_EQ(from_wide(std::wstring{wchar_t(0xD800), L'x'}), "\xEF\xBF\xBDx");
}

TEST(CommandLine, SplitsByTheWindowsRulesAndRefusesLoneSurrogates) {
    struct Case {
        std::wstring line;
        std::vector<std::string> arguments;
    };
    // Each line starts with the program name, which the expected arguments leave out. In the last
    // case, c\\"d e" yields c\d e because two backslashes before a quote give one backslash and
    // the quote then opens quoting; \"f gives a literal quote before f.
    const std::vector<Case> cases = {
        {L"veldrix.exe", {}},
        {L"\"C:\\Program Files\\Veldrix\\veldrix.exe\" veldrix://auth?code=1&state=2",
         {"veldrix://auth?code=1&state=2"}},
        {L"v.exe --apply-dns \"C:\\Users\\کاربر\\op-1.json\" --nonce \"abc\"",
         {"--apply-dns", "C:\\Users\\کاربر\\op-1.json", "--nonce", "abc"}},
        {L"v.exe \"a b\" c\\\\\"d e\" \\\"f", {"a b", "c\\d e", "\"f"}},
    };
    for (const auto& c : cases) {
        // The result carries either the argument list or an error with the index of the bad token.
        auto arguments = split_command_line(c.line);
        ASSERT_TRUE(arguments.ok()) << from_wide(c.line);
        EXPECT_EQ(*arguments, c.arguments) << from_wide(c.line);
    }
    // The tokens are v.exe at 0, ok at 1 and bad plus the surrogate at 2, so the index counts the
    // program name as token 0.
    auto refused = split_command_line(std::wstring(L"v.exe ok bad") + wchar_t(0xD800));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().index, 2u);
    // A bad program name is refused at index 0, even though the program name never appears in the
    // result.
    EXPECT_EQ(split_command_line(std::wstring(1, wchar_t(0xDC00)) + L".exe a").error().index, 0u);
}

TEST(CommandLine, ProcessArgumentsComeFromTheWideCommandLine) {
    // On Windows these argv entries are ignored, and the arguments must equal the split of
    // GetCommandLineW instead.
    char* ignored[] = {const_cast<char*>("ignored.exe"), const_cast<char*>("not-an-argument")};
    auto arguments = process_arguments(2, ignored);
    ASSERT_TRUE(arguments.ok());
    EXPECT_EQ(*arguments, split_command_line(GetCommandLineW()).value());
}

#else

TEST(CommandLine, ArgumentsMustBeUtf8) {
    std::string program = "/opt/veldrix";
    std::string url = "veldrix://auth?code=" + kPersian;
    // 0xC3 is a two-byte lead with no continuation byte after it, so this argument is invalid.
    std::string bad = "a\xC3";
    // argv[0] is the program, and only the entries after it are returned.
    char* good_argv[] = {program.data(), url.data()};
    auto arguments = process_arguments(2, good_argv);
    ASSERT_TRUE(arguments.ok());
    EXPECT_EQ(*arguments, std::vector<std::string>{url});

    char* bad_argv[] = {program.data(), url.data(), bad.data()};
    auto refused = process_arguments(3, bad_argv);
    ASSERT_FALSE(refused.ok());
    // The index is the argv position, with the program counted as 0.
    EXPECT_EQ(refused.error().index, 2u);
}

#endif

}  // namespace
}  // namespace veldrix::platform
