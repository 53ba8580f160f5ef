/*
 * Checks the command line that carries a request to the elevated helper: quoting one argument by
 * the Windows rules, splitting a parameter text back into arguments, building the helper's
 * parameters, and parsing them on the helper's side. Each quoting case must survive a round trip
 * through split_windows_arguments between two plain switches. On Windows, the system's own
 * splitter, reached through platform::split_command_line, must give the same arguments as
 * split_windows_arguments. The parsing cases fix which argument lists count as a helper run and
 * which give nothing.
 */
#include "elevation/helper_command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "case_name.h"
#include "common/platform.h"

namespace veldrix::elevation {
namespace {

using Arguments = std::vector<std::string>;

// Arguments that must come back unchanged from quoting and splitting.
struct QuotingCase {
    const char* name;
    std::string argument;
    std::string quoted;
};

// gtest finds this overload by argument-dependent lookup and prints only the case name in failure
// output, instead of the case's bytes.
void PrintTo(const QuotingCase& c, std::ostream* out) {
    *out << c.name;
}

class Quoting : public ::testing::TestWithParam<QuotingCase> {};

TEST_P(Quoting, QuotesAndSplitsBack) {
    // The exact quoted text is fixed here, not only its round trip, so a change of quoting style
    // shows up even when splitting still agrees.
    EXPECT_EQ(quote_windows_argument(GetParam().argument), GetParam().quoted);
    // Putting the argument between --x and --y shows that its blanks, tabs and trailing
    // backslashes neither split it nor merge it with its neighbours.
    EXPECT_EQ(split_windows_arguments("--x " + GetParam().quoted + " --y"),
              (Arguments{"--x", GetParam().argument, "--y"}));
#ifdef _WIN32
    // The system's own splitter agrees.
    EXPECT_EQ(platform::split_command_line(L"prog.exe --x " + platform::to_wide(GetParam().quoted) +
                                           L" --y")
                  .value(),
              (Arguments{"--x", GetParam().argument, "--y"}));
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Quoting,
    ::testing::Values(
        QuotingCase{"plain path", R"(C:\Users\ali\AppData\Roaming\Veldrix\op-1.json)",
                    R"("C:\Users\ali\AppData\Roaming\Veldrix\op-1.json")"},
        QuotingCase{"blanks and Persian letters",
                    R"(C:\Users\علی رضایی\AppData\Roaming\Veldrix\op-1.json)",
                    R"("C:\Users\علی رضایی\AppData\Roaming\Veldrix\op-1.json")"},
        QuotingCase{"trailing backslash", R"(C:\Program Files\)", R"("C:\Program Files\\")"},
        QuotingCase{"two trailing backslashes", R"(C:\a\\)", R"("C:\a\\\\")"},
        QuotingCase{"quotation mark inside", R"(a"b)", R"("a\"b")"},
        QuotingCase{"backslashes before a quotation mark", R"(a\\"b)", R"("a\\\\\"b")"},
        QuotingCase{"a tab", "a\tb", "\"a\tb\""}, QuotingCase{"empty", "", R"("")"},
        QuotingCase{"only a quotation mark", R"(")", R"("\"")"},
        QuotingCase{"a UNC path", R"(\\server\share\op.json)", R"("\\server\share\op.json")"}),
    testing::CaseName());

// Splitting parameter texts that were not built by quote_windows_argument.
struct SplitCase {
    const char* name;
    std::string parameters;
    Arguments arguments;
};

void PrintTo(const SplitCase& c, std::ostream* out) {
    *out << c.name;
}

class Splitting : public ::testing::TestWithParam<SplitCase> {};

// On Windows, the prog.exe prefix stands in the program name's place, so only the parameters are
// compared.
TEST_P(Splitting, FollowsTheWindowsRules) {
    EXPECT_EQ(split_windows_arguments(GetParam().parameters), GetParam().arguments);
#ifdef _WIN32
    EXPECT_EQ(platform::split_command_line(L"prog.exe " + platform::to_wide(GetParam().parameters))
                  .value(),
              GetParam().arguments);
#endif
}

// Outside a quoted part, blanks and tabs separate arguments. Before a mark, 2n backslashes give n
// backslashes and the mark opens or closes quoting, while 2n+1 backslashes give n backslashes and
// a literal mark. Inside a quoted part, two marks give one literal mark and end the part, so "a""b
// c" splits into a"b and c. In --apply-dns "C:\dir\" --nonce "n", the single backslash before the
// closing mark makes that mark literal, and quoting runs on through the rest.
INSTANTIATE_TEST_SUITE_P(
    Cases, Splitting,
    ::testing::Values(SplitCase{"blanks and tabs separate", "a  b\t\tc ", {"a", "b", "c"}},
                      SplitCase{"leading blanks", "   a", {"a"}}, SplitCase{"nothing", "", {}},
                      SplitCase{"a quoted part inside an argument", R"(a"b c"d e)", {"ab cd", "e"}},
                      SplitCase{
                          "backslashes without a quotation mark", R"(a\\b\ c)", {R"(a\\b\)", "c"}},
                      SplitCase{"2n backslashes and a mark", R"("a\\" b)", {R"(a\)", "b"}},
                      SplitCase{"2n+1 backslashes and a mark", R"(a\\\"b)", {R"(a\"b)"}},
                      SplitCase{"a plainly quoted path with a trailing backslash swallows the rest",
                                R"(--apply-dns "C:\dir\" --nonce "n")",
                                {"--apply-dns", R"(C:\dir" --nonce n)"}},
                      SplitCase{"an empty quoted argument", R"(a "" b)", {"a", "", "b"}},
                      SplitCase{"two marks inside a quoted part", R"("a""b c")", {R"(a"b)", "c"}},
                      SplitCase{"three marks outside", R"(a"""b)", {R"(a"b)"}},
                      SplitCase{"an unclosed quoted part", R"("a b)", {"a b"}}),
    testing::CaseName());

// Every value after a switch is quoted, even a nonce or digest that needs no quoting. The Restore
// case is checked by splitting back instead of by exact text, and shows the --restore-dns switch.
TEST(HelperParameters, AreTheSwitchPathNonceAndDigestEachQuoted) {
    // Sixty-four hexadecimal digits, the length the digest must have.
    const std::string digest(64, 'a');
    EXPECT_EQ(helper_parameters(ElevationOp::Apply,
                                platform::path_from_utf8(R"(C:\Users\علی\Veldrix\op-1.json)"),
                                "0f8fad5b-d9cb-469f-a165-70867728950e", digest),
              R"(--apply-dns "C:\Users\علی\Veldrix\op-1.json" --nonce )"
              R"("0f8fad5b-d9cb-469f-a165-70867728950e" --sha256 ")" +
                  digest + "\"");
    EXPECT_EQ(
        split_windows_arguments(helper_parameters(
            ElevationOp::Restore, platform::path_from_utf8("/data dir/op-1.json"), "n", digest)),
        (Arguments{"--restore-dns", "/data dir/op-1.json", "--nonce", "n", "--sha256", digest}));
}

// parse_helper_args on the arguments, the executable first.
const std::string kDigest = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

struct ArgsCase {
    const char* name;
    Arguments arguments;
    std::optional<HelperArgs> expected;
};

void PrintTo(const ArgsCase& c, std::ostream* out) {
    *out << c.name;
}

// Every expected parse uses kDigest, so only the operation, path and nonce vary between cases.
HelperArgs helper_args(ElevationOp op, const std::string& path, const std::string& nonce) {
    return {platform::path_from_utf8(path), op, nonce, kDigest};
}

class HelperArgsParsing : public ::testing::TestWithParam<ArgsCase> {};

// The first argument is the executable and is not examined. A nullopt expectation means the
// arguments are not taken as a helper run at all.
TEST_P(HelperArgsParsing, RecognisesOnlyTheHelperCommandLine) {
    EXPECT_EQ(parse_helper_args(GetParam().arguments), GetParam().expected);
}

// Switches must stand in their fixed places and be spelled in lower case. The nonce and digest
// lose surrounding white space, including the no-break space, while the path keeps its blanks.
// Arguments after the digest are ignored. A nonce that trims to nothing is rejected. The digest
// must be exactly 64 lower-case hexadecimal digits, so upper case, 63 digits or a g are all
// rejected. The callback URL case shows that another kind of launch is not mistaken for the
// helper.
INSTANTIATE_TEST_SUITE_P(
    Cases, HelperArgsParsing,
    ::testing::Values(
        ArgsCase{
            "apply",
            {"veldrix.exe", "--apply-dns", "C:\\d\\op.json", "--nonce", "n1", "--sha256", kDigest},
            helper_args(ElevationOp::Apply, "C:\\d\\op.json", "n1")},
        ArgsCase{
            "restore",
            {"veldrix.exe", "--restore-dns", "/d/op.json", "--nonce", "n1", "--sha256", kDigest},
            helper_args(ElevationOp::Restore, "/d/op.json", "n1")},
        ArgsCase{"nonce and digest trimmed, path kept as given, further arguments ignored",
                 {"veldrix.exe", "--apply-dns", " /d/op.json ", "--nonce", " \tn1\u00a0 ",
                  "--sha256", " " + kDigest + "\n", "--more", "x"},
                 helper_args(ElevationOp::Apply, " /d/op.json ", "n1")},
        ArgsCase{"no arguments", {"veldrix.exe"}, std::nullopt},
        ArgsCase{"the four arguments without the digest",
                 {"veldrix.exe", "--apply-dns", "/d/op.json", "--nonce", "n1"},
                 std::nullopt},
        ArgsCase{"the digest switch without the digest",
                 {"veldrix.exe", "--apply-dns", "/d/op.json", "--nonce", "n1", "--sha256"},
                 std::nullopt},
        ArgsCase{"three helper arguments",
                 {"veldrix.exe", "--apply-dns", "/d/op.json", "--nonce"},
                 std::nullopt},
        ArgsCase{"--nonce in another place",
                 {"veldrix.exe", "--apply-dns", "--nonce", "/d/op.json", "n1", "--sha256", kDigest},
                 std::nullopt},
        ArgsCase{
            "a blank nonce",
            {"veldrix.exe", "--apply-dns", "/d/op.json", "--nonce", " \t ", "--sha256", kDigest},
            std::nullopt},
        ArgsCase{
            "an unknown switch",
            {"veldrix.exe", "--remove-dns", "/d/op.json", "--nonce", "n1", "--sha256", kDigest},
            std::nullopt},
        ArgsCase{"a switch in another letter case",
                 {"veldrix.exe", "--Apply-DNS", "/d/op.json", "--nonce", "n1", "--sha256", kDigest},
                 std::nullopt},
        ArgsCase{"another name for the digest",
                 {"veldrix.exe", "--apply-dns", "/d/op.json", "--nonce", "n1", "--sha1", kDigest},
                 std::nullopt},
        ArgsCase{"a digest in upper case",
                 {"veldrix.exe", "--apply-dns", "/d/op.json", "--nonce", "n1", "--sha256",
                  "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855"},
                 std::nullopt},
        ArgsCase{"a digest one digit short",
                 {"veldrix.exe", "--apply-dns", "/d/op.json", "--nonce", "n1", "--sha256",
                  kDigest.substr(1)},
                 std::nullopt},
        ArgsCase{"a digest with a letter that is no hexadecimal digit",
                 {"veldrix.exe", "--apply-dns", "/d/op.json", "--nonce", "n1", "--sha256",
                  "g" + kDigest.substr(1)},
                 std::nullopt},
        ArgsCase{"a sign-in callback URL",
                 {"veldrix.exe", "veldrix://auth?code=c&state=s"},
                 std::nullopt}),
    testing::CaseName());

}  // namespace
}  // namespace veldrix::elevation
