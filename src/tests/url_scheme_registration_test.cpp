#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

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

}  // namespace
}  // namespace veldrix::desktop
