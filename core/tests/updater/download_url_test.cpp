#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "updater/download_url.h"

namespace veldrix::updater {
namespace {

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
        "https:127.0.0.1/x.exe",
    };
    for (const auto& url : cases) {
        EXPECT_EQ(outcome_of(url), Outcome::Unparsable) << url;
    }
}

// Readers of URLs disagree about a backslash before "@"; whichever reading the check takes, the
// download takes the same one, as it fetches the very URL that was checked.
TEST(CheckDownloadUrl, KeepsTheReadingThatWasChecked) {
    auto checked = check_download_url("https://evil.example\\@127.0.0.1/x.exe", kApiBase);
    ASSERT_TRUE(checked.ok());
    EXPECT_NE(checked->text().find("@127.0.0.1/x.exe"), std::string::npos);
}

}  // namespace
}  // namespace veldrix::updater
