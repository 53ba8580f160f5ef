#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "updater/download_url.h"

namespace veldrix::updater {
namespace {

using namespace std::string_literals;

constexpr char kApiBase[] = "http://127.0.0.1:18473";

enum class Outcome { Accepted, Unparsable, NotAllowed };

Outcome outcome_of(const std::string& url, const std::string& api_base = kApiBase) {
    auto checked = check_download_url(url, api_base);
    if (checked) {
        return Outcome::Accepted;
    }
    return checked.error() == UrlRefusal::Unparsable ? Outcome::Unparsable : Outcome::NotAllowed;
}

TEST(CheckDownloadUrl, AcceptsHttpsOnTheApiHostWhateverElseTheUrlHolds) {
    const std::vector<std::string> cases{
        "https://127.0.0.1/Veldrix-1.0.15.exe",
        "https://127.0.0.1:8443/Veldrix-1.0.15.exe",
        "https://127.0.0.1/downloads/setup.exe?signature=abc#part",
        "HTTPS://127.0.0.1/Veldrix-1.0.15.exe",
        "https://user:secret@127.0.0.1/Veldrix-1.0.15.exe",
    };
    for (const auto& url : cases) {
        EXPECT_EQ(outcome_of(url), Outcome::Accepted) << url;
    }
    EXPECT_EQ(outcome_of("https://API.Veldrix.example/setup.exe", "https://api.veldrix.EXAMPLE"),
              Outcome::Accepted);
}

TEST(CheckDownloadUrl, RefusesOtherSchemesAndHosts) {
    const std::vector<std::string> cases{
        "http://127.0.0.1/Veldrix-1.0.15.exe",
        "ftp://127.0.0.1/Veldrix-1.0.15.exe",
        "veldrix://127.0.0.1/Veldrix-1.0.15.exe",
        "https://127.0.0.2/Veldrix-1.0.15.exe",
        "https://localhost/Veldrix-1.0.15.exe",
        "https://127.0.0.1.evil.example/Veldrix-1.0.15.exe",
        // User information that looks like the API host.
        "https://127.0.0.1@evil.example/Veldrix-1.0.15.exe",
        "https://127.0.0.1:443@evil.example/Veldrix-1.0.15.exe",
        "https://127.0.0.1%2F@evil.example/Veldrix-1.0.15.exe",
        "https://evil.example#@127.0.0.1/Veldrix-1.0.15.exe",
        "https://evil.example?@127.0.0.1/Veldrix-1.0.15.exe",
        // A backslash ends the host of an https URL, as a slash does.
        "https://evil.example\\@127.0.0.1/Veldrix-1.0.15.exe",
        "https://127.0.0.1./Veldrix-1.0.15.exe",
    };
    for (const auto& url : cases) {
        EXPECT_EQ(outcome_of(url), Outcome::NotAllowed) << url;
    }
    // An API base without a host matches nothing.
    EXPECT_EQ(outcome_of("https://127.0.0.1/x.exe", "not a url"), Outcome::NotAllowed);
}

TEST(CheckDownloadUrl, RefusesWhatIsNoAbsoluteUrlAsUnreadable) {
    const std::vector<std::string> cases{
        "",
        "/downloads/Veldrix-1.0.15.exe",
        "Veldrix-1.0.15.exe",
        "https://",
        "https://127.0.0.1:65536/x.exe",
        "https://127.0 .0.1/x.exe",
        // A name that has no ASCII form.
        "https://b�cher.example/x.exe",
        // A control character left inside: a NUL would end the text that libcurl reads.
        "https://127.0.0.1\0.evil.example/x.exe"s,
        "https://127.0.0.1\0:8443/x.exe"s,
        "https://127.0.0.1/x\0.exe"s,
        "https://127.0.0.1/x.exe?q=\0&r=1"s,
        "https://127.0.0.1/x\x01.exe",
        "https://127.0.0.1/x\x1B.exe",
        "https://127.0.0.1/x.exe#\x7F",
    };
    for (const auto& url : cases) {
        EXPECT_EQ(outcome_of(url), Outcome::Unparsable) << url;
    }
}

// What the check accepts is the URL the download fetches: read as a standard URL parser reads it,
// the host in its standard form, and without the user information.
TEST(CheckDownloadUrl, ReadsTheAddressAsAStandardParserDoes) {
    struct Case {
        std::string url;
        std::string api_base;
        std::string fetched;
    };
    const std::string base = kApiBase;
    const std::vector<Case> cases{
        // Blanks are percent-encoded; tabs and line breaks inside, and blanks around, go.
        {"https://127.0.0.1/downloads/Veldrix- 1.0.15.exe", base,
         "https://127.0.0.1/downloads/Veldrix-%201.0.15.exe"},
        {" https://127.0.0.1/x.exe\n", base, "https://127.0.0.1/x.exe"},
        {"\0\x1F https://127.0.0.1/x.exe\0"s, base, "https://127.0.0.1/x.exe"},
        {"https://127.0.\t0.1/down\tloads/x\r\n.exe", base, "https://127.0.0.1/downloads/x.exe"},
        // Backslashes are slashes in an https URL's path, and any run of either opens the host.
        {"https://127.0.0.1\\downloads\\x.exe", base, "https://127.0.0.1/downloads/x.exe"},
        {"https:\\\\127.0.0.1/x.exe", base, "https://127.0.0.1/x.exe"},
        {"https:127.0.0.1/x.exe", base, "https://127.0.0.1/x.exe"},
        {"https:///127.0.0.1/x.exe", base, "https://127.0.0.1/x.exe"},
        // What a standard parser percent-encodes in the path, query and fragment.
        {"https://127.0.0.1/ä\"<>`{}|.exe?q=a b'`#f g`", base,
         "https://127.0.0.1/%C3%A4%22%3C%3E%60%7B%7D|.exe?q=a%20b%27`#f%20g%60"},
        // Dot segments go, percent-encoded ones too (of either case); the query keeps its own.
        {"https://127.0.0.1/a/../x.exe", base, "https://127.0.0.1/x.exe"},
        {"https://127.0.0.1/a/%2e%2e/x.exe", base, "https://127.0.0.1/x.exe"},
        {"https://127.0.0.1/a/.%2E/x.exe", base, "https://127.0.0.1/x.exe"},
        {"https://127.0.0.1/a/%2E./x.exe", base, "https://127.0.0.1/x.exe"},
        {"https://127.0.0.1/a/%2e/x.exe", base, "https://127.0.0.1/a/x.exe"},
        {"https://127.0.0.1/a/b/%2e%2e", base, "https://127.0.0.1/a/"},
        {"https://127.0.0.1\\a\\%2e%2e\\x.exe", base, "https://127.0.0.1/x.exe"},
        {"https://127.0.0.1/a/%2e%2e%2e/x%2e/%2ex/x.exe?p=/b/%2e%2e/", base,
         "https://127.0.0.1/a/%2e%2e%2e/x%2e/%2ex/x.exe?p=/b/%2e%2e/"},
        // User information never reaches the download.
        {"https://user:secret@127.0.0.1/x.exe", base, "https://127.0.0.1/x.exe"},
        {"https://us er:se\"cret@x@127.0.0.1:8443/x.exe", base, "https://127.0.0.1:8443/x.exe"},
        // Hosts: lower case, percent-decoded, IPv4 in its usual form, names in their ASCII form.
        {"HTTPS://API.Veldrix.example/x.exe", "https://api.veldrix.EXAMPLE",
         "https://api.veldrix.example/x.exe"},
        {"https://api.veldrix.%45xample/x.exe", "https://api.veldrix.example",
         "https://api.veldrix.example/x.exe"},
        {"https://0x7f.0.0.1/x.exe", base, "https://127.0.0.1/x.exe"},
        {"https://2130706433/x.exe", base, "https://127.0.0.1/x.exe"},
        {"https://BÜCHER.example/x.exe", "https://xn--bcher-kva.example",
         "https://xn--bcher-kva.example/x.exe"},
        {"https://xn--bcher-kva.EXAMPLE/x.exe", "https://bücher.example",
         "https://xn--bcher-kva.example/x.exe"},
        {"https://b%C3%BCcher.example/x.exe", "https://xn--bcher-kva.example",
         "https://xn--bcher-kva.example/x.exe"},
        // Full-width letters are their ASCII letters.
        {"https://Ｂücher.example/x.exe", "https://xn--bcher-kva.example",
         "https://xn--bcher-kva.example/x.exe"},
    };
    for (const auto& c : cases) {
        auto checked = check_download_url(c.url, c.api_base);
        if (!checked) {
            ADD_FAILURE() << "refused: " << c.url;
            continue;
        }
        EXPECT_EQ(checked->text(), c.fetched) << c.url;
    }
}

}  // namespace
}  // namespace veldrix::updater
