/*
 * Checks the application configuration built from the fixture page's assets, one area per test.
 * The areas are identity and version, the single main window, security and injected script, plugin
 * settings, build and bundle paths, assets, grant and icon. Each test builds its own
 * configuration, so none depends on another's state. The last test goes through the configuration
 * thread with its chosen stack and name, the same route start-up uses.
 */
#include "config/app_configuration.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "config/app_version.h"
#include "config/stack_thread.h"
#include "fixture_page.h"

namespace veldrix::config {
namespace {

TEST(AppConfiguration, IdentityAndPackageCarryTheOneVersion) {
    const AppConfiguration config = build_app_configuration(fixture_page_assets());
    EXPECT_EQ(config.product_name, "Veldrix");
    EXPECT_EQ(config.identifier, "com.bramblewort.veldrix");
    EXPECT_EQ(config.version, kAppVersion);
    EXPECT_EQ(config.package.name, "Veldrix");
    EXPECT_EQ(config.package.version,
              (SemanticVersion{kAppVersionMajor, kAppVersionMinor, kAppVersionPatch, "", ""}));
    // The version string must be exactly major.minor.patch, e.g. 1.4.2 gives "1.4.2", with no
    // pre-release or build part.
    EXPECT_EQ(std::to_string(config.package.version.major) + "." +
                  std::to_string(config.package.version.minor) + "." +
                  std::to_string(config.package.version.patch),
              config.version);
    EXPECT_EQ(config.package.authors, "");
    EXPECT_EQ(config.package.description, "Veldrix Windows client");
    EXPECT_EQ(config.package.short_name, "veldrix");
}

TEST(AppConfiguration, OneWindowMainFramelessTransparentFixedAndCentred) {
    const AppConfiguration config = build_app_configuration(fixture_page_assets());
    ASSERT_EQ(config.app.windows.size(), 1u);
    const WindowConfig* main = config.window("main");
    ASSERT_NE(main, nullptr);
    // Window lookup by label is case-sensitive.
    EXPECT_EQ(config.window("Main"), nullptr);
    EXPECT_TRUE(main->create);
    EXPECT_EQ(main->url, "index.html");
    EXPECT_EQ(main->title, "Veldrix");
    EXPECT_EQ(main->width, 380);
    EXPECT_EQ(main->height, 600);
    EXPECT_TRUE(main->center);
    // No explicit position, so `center` alone places the window.
    EXPECT_FALSE(main->x.has_value());
    EXPECT_FALSE(main->y.has_value());
    EXPECT_FALSE(main->decorations);
    EXPECT_FALSE(main->shadow);
    EXPECT_TRUE(main->transparent);
    EXPECT_FALSE(main->resizable);
    EXPECT_FALSE(main->maximizable);
    EXPECT_TRUE(main->minimizable);
    EXPECT_TRUE(main->closable);
    EXPECT_TRUE(main->visible);
    EXPECT_TRUE(main->focus);
    EXPECT_FALSE(main->always_on_top);
    EXPECT_FALSE(main->skip_taskbar);
    EXPECT_FALSE(main->fullscreen);
    EXPECT_FALSE(main->devtools.has_value());
    EXPECT_TRUE(main->drag_drop_enabled);
    EXPECT_EQ(main->title_bar_style, TitleBarStyle::Visible);
}

TEST(AppConfiguration, NoContentSecurityPolicyAndNoInjectedScript) {
    const AppConfiguration config = build_app_configuration(fixture_page_assets());
    EXPECT_FALSE(config.app.security.content_security_policy.has_value());
    EXPECT_FALSE(config.app.security.dev_content_security_policy.has_value());
    EXPECT_FALSE(config.app.security.isolation_frame);
    EXPECT_FALSE(config.app.inject_shell_script);
}

TEST(AppConfiguration, TheDeepLinkPluginIsTheOnlyPluginConfiguration) {
    const AppConfiguration config = build_app_configuration(fixture_page_assets());
    ASSERT_EQ(config.plugins.size(), 1u);
    // Compared as an exact dumped string, so key order and compact spacing both count.
    EXPECT_EQ(config.plugins.at("deep-link").dump(), R"({"desktop":{"schemes":["veldrix"]}})");
    EXPECT_EQ(config.desktop_url_schemes(), std::vector<std::string>{"veldrix"});
}

TEST(AppConfiguration, BuildAndBundleSections) {
    const AppConfiguration config = build_app_configuration(fixture_page_assets());
    EXPECT_EQ(config.build.dev_server_url, "http://localhost:1420/");
    EXPECT_EQ(config.build.built_page_dir, "../dist");
    ASSERT_EQ(config.bundle.icons,
              (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png", "icons/icon.ico"}));
    for (const std::string& icon : config.bundle.icons) {
        // Bundle icon paths are relative to the parent of the icons directory, so
        // "icons/32x32.png" must exist under it.
        EXPECT_TRUE(std::filesystem::is_regular_file(
            std::filesystem::path(VELDRIX_ICONS_DIR).parent_path() / icon))
            << icon;
    }
}

TEST(AppConfiguration, HoldsTheAssetsGrantAndDefaultWindowIcon) {
    const AppConfiguration config = build_app_configuration(fixture_page_assets());
    ASSERT_NE(config.assets, nullptr);
    EXPECT_EQ(config.assets->get("/index.html"), fixture_file("index.html"));
    // The number of operations the page capability allows after resolving the catalogue; it moves
    // whenever either side changes.
    EXPECT_EQ(config.grant.allowed.size(), 103u);
    EXPECT_EQ(config.page_capability.windows, std::vector<std::string>{"main"});

    ASSERT_TRUE(config.default_window_icon.has_value());
    const WindowIcon& icon = *config.default_window_icon;
    EXPECT_EQ(icon.width, 128u);
    EXPECT_EQ(icon.height, 128u);
    ASSERT_EQ(icon.rgba.size(), 128u * 128u * 4u);
    // Byte offset of a pixel's alpha: (y * width + x) * 4 + 3, e.g. (64, 64) gives (8192 + 64) * 4
    // + 3 = 33027.
    auto alpha = [&](std::uint32_t x, std::uint32_t y) {
        return icon.rgba[(y * icon.width + x) * 4 + 3];
    };
    EXPECT_EQ(alpha(0, 0), 0);                           // outside the rounded frame
    EXPECT_EQ(alpha(64, 64), 255);                       // the shield
    // Offset + 1 is the green channel of the pixel at x 40, y 64.
    EXPECT_GT(icon.rgba[(64 * 128 + 40) * 4 + 1], 150);  // emerald on the shield's left half
}

TEST(AppConfiguration, TheConfigurationThreadBuildsIt) {
    // Empty until the body runs, so the test can tell "thread not started" from "build failed"; it
    // is written on the other thread and read only after the join.
    std::optional<Result<AppConfiguration, std::string>> built;
    const auto started =
        run_on_thread_with_stack(kConfigurationThreadStackBytes, kConfigurationThreadName,
                                 [&] { built = app_configuration_thread(fixture_page_assets()); });
    // `started` reports whether the thread was created; `built` then reports whether building
    // succeeded.
    ASSERT_TRUE(started) << started.error();
    ASSERT_TRUE(built.has_value());
    ASSERT_TRUE(built->ok()) << built->error();
    EXPECT_EQ(built->value().identifier, kAppIdentifier);
}

}  // namespace
}  // namespace veldrix::config
