#include <gtest/gtest.h>

#include <fstream>

#include "desktop/autostart.h"
#include "desktop_test_place.h"

#ifdef _WIN32
#include "desktop/registry_windows.h"
#endif

namespace veldrix::desktop {
namespace {

TEST(Autostart, EnableDisableRoundTrip) {
    TestPlace place;
    const Autostart autostart("Veldrix", std::filesystem::path("/opt/ve ldrix/veldrix"),
                              place.location());
    ASSERT_TRUE(autostart.is_enabled().ok());
    EXPECT_FALSE(*autostart.is_enabled());
    ASSERT_TRUE(autostart.enable().ok());
    EXPECT_TRUE(*autostart.is_enabled());
    ASSERT_TRUE(autostart.enable().ok()) << "enabling twice";
    ASSERT_TRUE(autostart.disable().ok());
    EXPECT_FALSE(*autostart.is_enabled());
    EXPECT_TRUE(autostart.disable().ok()) << "disabling what is not there";
}

TEST(Autostart, EntryStartsTheProgramWithoutArguments) {
    TestPlace place;
    const std::filesystem::path program("/opt/ve ldrix/veldrix");
    ASSERT_TRUE(Autostart("Veldrix", program, place.location()).enable().ok());
#ifdef _WIN32
    auto value = registry::get_string(place.location(), "Veldrix");
    ASSERT_TRUE(value.ok());
    EXPECT_EQ(value->value_or(""), "\"/opt/ve ldrix/veldrix\"");
#else
    std::ifstream in(std::filesystem::path(place.location()) / "Veldrix.desktop");
    const std::string entry{std::istreambuf_iterator<char>(in), {}};
    EXPECT_NE(entry.find("[Desktop Entry]\n"), std::string::npos);
    EXPECT_NE(entry.find("\nExec=\"/opt/ve ldrix/veldrix\"\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nType=Application\n"), std::string::npos);
#endif
}

#ifndef _WIN32
// The settings screen shows the failure: the system's text, never the path into the user's profile.
TEST(Autostart, AFailedEnableGivesTheSystemsTextWithoutThePath) {
    const struct {
        const char* what;
        void (*block)(const std::filesystem::path& location);
        const char* text;
    } cases[] = {
        {"a file in the folder's place",
         [](const std::filesystem::path& location) { std::ofstream(location) << "x"; },
         "Not a directory"},
        {"a folder in the entry's place",
         [](const std::filesystem::path& location) {
             std::filesystem::create_directories(location / "Veldrix.desktop" / "inside");
         },
         "Is a directory"},
    };
    for (const auto& c : cases) {
        TestPlace place;
        c.block(place.location());
        const auto enabled =
            Autostart("Veldrix", std::filesystem::path("/opt/veldrix"), place.location()).enable();
        ASSERT_FALSE(enabled.ok()) << c.what;
        EXPECT_EQ(enabled.error(), c.text) << c.what;
    }
}
#endif

TEST(Autostart, DefaultLocationIsTheSystems) {
    auto location = Autostart::default_location();
    ASSERT_TRUE(location.ok());
#ifdef _WIN32
    EXPECT_EQ(*location, "Software\\Microsoft\\Windows\\CurrentVersion\\Run");
#else
    EXPECT_TRUE(location->ends_with("/autostart")) << *location;
#endif
}

}  // namespace
}  // namespace veldrix::desktop
