#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "desktop/url_scheme_registration.h"
#include "desktop_test_place.h"

#ifdef _WIN32
#include "desktop/registry_windows.h"
#endif

namespace veldrix::desktop {
namespace {

TEST(UrlSchemeRegistration, ProgramOpensTheSchemesUrls) {
    TestPlace place;
#ifndef _WIN32
    // xdg-mime records the default handler under the configuration folder: keep it in the test's.
    setenv("XDG_CONFIG_HOME", (place.location() + "/config").c_str(), 1);
#endif
    const UrlSchemeHandler handler{"Veldrix", "veldrix", "/opt/ve ldrix/veldrix"};
    ASSERT_TRUE(register_url_scheme(handler, place.location()).ok());
    ASSERT_TRUE(register_url_scheme(handler, place.location()).ok()) << "registering again";
#ifdef _WIN32
    const std::string key = place.location() + "\\veldrix";
    const struct {
        std::string key;
        const char* name;
        const char* value;
    } expected[] = {
        {key, "URL Protocol", ""},
        {key + "\\shell\\open\\command", "", "\"/opt/ve ldrix/veldrix\" \"%1\""},
        {key + "\\DefaultIcon", "", "\"/opt/ve ldrix/veldrix\",0"},
    };
    for (const auto& e : expected) {
        auto value = registry::get_string(e.key, e.name);
        ASSERT_TRUE(value.ok()) << e.key;
        ASSERT_TRUE(value->has_value()) << e.key << " " << e.name;
        EXPECT_EQ(**value, e.value);
    }
#else
    std::ifstream in(std::filesystem::path(place.location()) / "veldrix-url-handler.desktop");
    const std::string entry{std::istreambuf_iterator<char>(in), {}};
    EXPECT_NE(entry.find("\nExec=\"/opt/ve ldrix/veldrix\" %u\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nMimeType=x-scheme-handler/veldrix;\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nNoDisplay=true\n"), std::string::npos) << entry;
#endif
}

#ifndef _WIN32
// A stand-in xdg-mime first on PATH records each run: registering costs a start only when the
// entry is missing or differs from what it would be.
TEST(UrlSchemeRegistration, RunsTheDesktopsToolOnlyWhenTheEntryIsMissingOrDiffers) {
    TestPlace place;
    const std::filesystem::path folder = place.location();
    const std::filesystem::path tools = folder / "bin";
    const std::filesystem::path runs = folder / "xdg-mime-runs";
    std::filesystem::create_directories(tools);
    {
        std::ofstream script(tools / "xdg-mime");
        script << "#!/bin/sh\necho \"$*\" >> '" << runs.string() << "'\n";
    }
    std::filesystem::permissions(tools / "xdg-mime", std::filesystem::perms::owner_all);
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (tools.string() + ":" + path).c_str(), 1);
    const std::filesystem::path entry = folder / "veldrix-url-handler.desktop";
    const auto run_count = [&] {
        std::ifstream in(runs);
        int lines = 0;
        for (std::string line; std::getline(in, line);) {
            ++lines;
        }
        return lines;
    };

    const UrlSchemeHandler handler{"Veldrix", "veldrix", "/opt/veldrix/veldrix"};
    const UrlSchemeHandler moved{"Veldrix", "veldrix", "/usr/local/veldrix/veldrix"};
    const struct {
        const char* what;
        std::function<void()> before;
        const UrlSchemeHandler& registered;
        int runs;
    } steps[] = {
        {"first registration", [] {}, handler, 1},
        {"unchanged entry", [] {}, handler, 1},
        {"unchanged again", [] {}, handler, 1},
        {"the program moved", [] {}, moved, 2},
        {"entry removed", [&] { std::filesystem::remove(entry); }, moved, 3},
        {"entry edited", [&] { std::ofstream(entry, std::ios::app) << "Exec=/elsewhere %u\n"; },
         moved, 4},
        {"unchanged after the repair", [] {}, moved, 4},
    };
    for (const auto& step : steps) {
        step.before();
        ASSERT_TRUE(register_url_scheme(step.registered, place.location()).ok()) << step.what;
        EXPECT_EQ(run_count(), step.runs) << step.what;
    }
    std::ifstream in(runs);
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first, "default veldrix-url-handler.desktop x-scheme-handler/veldrix");
    setenv("PATH", path.c_str(), 1);
}
#endif

}  // namespace
}  // namespace veldrix::desktop
