#include "config/shell_permissions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace veldrix::config {
namespace {

TEST(ShellPermissions, FullNamesDropTheCorePrefixOnly) {
    EXPECT_EQ(full_operation_name("core:window", "hide"), "plugin:window|hide");
    EXPECT_EQ(full_operation_name("clipboard-manager", "read_text"),
              "plugin:clipboard-manager|read_text");
    EXPECT_EQ(full_operation_name("deep-link", "get_current"), "plugin:deep-link|get_current");
}

TEST(ShellPermissions, CatalogueHasAnAllowAndADenyPermissionPerOperation) {
    const PermissionCatalogue catalogue = shell_permission_catalogue();
    std::vector<std::string> keys;
    std::size_t permissions = 0;
    std::size_t operations = 0;
    for (const PluginPermissions& plugin : catalogue.plugins) {
        keys.push_back(plugin.key);
        permissions += plugin.permissions.size();
        for (const Permission& permission : plugin.permissions) {
            operations += permission.allowed_operations.size();
            if (permission.allowed_operations.size() == 1) {
                const std::string& operation = permission.allowed_operations[0];
                std::string hyphenated = operation;
                std::replace(hyphenated.begin(), hyphenated.end(), '_', '-');
                EXPECT_EQ(permission.identifier, "allow-" + hyphenated);
                const bool has_deny = std::any_of(
                    plugin.permissions.begin(), plugin.permissions.end(),
                    [&](const Permission& other) {
                        return other.identifier == "deny-" + hyphenated &&
                               other.denied_operations == std::vector<std::string>{operation};
                    });
                EXPECT_TRUE(has_deny) << plugin.key << " " << operation;
            }
        }
    }
    EXPECT_EQ(keys,
              (std::vector<std::string>{
                  "autostart", "clipboard-manager", "core", "core:app", "core:event", "core:image",
                  "core:menu", "core:path", "core:resources", "core:tray", "core:webview",
                  "core:window", "deep-link", "log", "notification", "opener"}));
    EXPECT_EQ(operations, 200u);
    EXPECT_EQ(permissions, 401u);
}

TEST(ShellPermissions, OperationCountsPerPlugin) {
    const PermissionCatalogue catalogue = shell_permission_catalogue();
    const std::vector<std::pair<std::string, std::size_t>> expected = {
        {"autostart", 3},      {"clipboard-manager", 7},
        {"core", 0},           {"core:app", 16},
        {"core:event", 4},     {"core:image", 5},
        {"core:menu", 22},     {"core:path", 8},
        {"core:resources", 1}, {"core:tray", 12},
        {"core:webview", 18},  {"core:window", 79},
        {"deep-link", 4},      {"log", 1},
        {"notification", 17},  {"opener", 3}};
    for (const auto& [key, count] : expected) {
        const PluginPermissions* plugin = catalogue.find(key);
        ASSERT_NE(plugin, nullptr) << key;
        std::size_t operations = 0;
        for (const Permission& permission : plugin->permissions) {
            operations += permission.allowed_operations.size();
        }
        EXPECT_EQ(operations, count) << key;
    }
}

TEST(ShellPermissions, OnlyTheOpenersDefaultUrlsCarryAScope) {
    const PermissionCatalogue catalogue = shell_permission_catalogue();
    for (const PluginPermissions& plugin : catalogue.plugins) {
        for (const Permission& permission : plugin.permissions) {
            const bool scoped = !permission.scope_allow.empty();
            EXPECT_EQ(scoped,
                      plugin.key == "opener" && permission.identifier == "allow-default-urls")
                << plugin.key << " " << permission.identifier;
            if (scoped) {
                EXPECT_TRUE(permission.allowed_operations.empty());
            }
        }
    }
}

std::vector<std::string> names_of(const std::vector<std::string>& operations,
                                  const std::string& plugin) {
    std::vector<std::string> names;
    for (const std::string& operation : operations) {
        names.push_back("plugin:" + plugin + "|" + operation);
    }
    return names;
}

TEST(ShellPermissions, ThePagesGrantIsExactlyTheHundredAndThreeOperations) {
    std::set<std::string> expected;
    const std::vector<std::pair<std::string, std::vector<std::string>>> by_plugin = {
        {"app",
         {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
          "supports_multiple_windows", "version", "shell_version"}},
        {"autostart", {"disable", "enable", "is_enabled"}},
        {"clipboard-manager", {"read_text", "write_text"}},
        {"deep-link", {"get_current"}},
        {"event", {"emit", "emit_to", "listen", "unlisten"}},
        {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
        {"menu",
         {"append",
          "create_default",
          "get",
          "insert",
          "is_checked",
          "is_enabled",
          "items",
          "new",
          "popup",
          "prepend",
          "remove",
          "remove_at",
          "set_accelerator",
          "set_as_app_menu",
          "set_as_help_menu_for_nsapp",
          "set_as_window_menu",
          "set_as_windows_menu_for_nsapp",
          "set_checked",
          "set_enabled",
          "set_icon",
          "set_text",
          "text"}},
        {"opener", {"open_url", "reveal_item_in_dir"}},
        {"path",
         {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
          "resolve_directory"}},
        {"resources", {"close"}},
        {"tray",
         {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
          "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click",
          "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}},
        {"webview",
         {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
        {"window",
         {"activity_name",
          "available_monitors",
          "current_monitor",
          "cursor_position",
          "get_all_windows",
          "hide",
          "inner_position",
          "inner_size",
          "internal_toggle_maximize",
          "is_always_on_top",
          "is_closable",
          "is_decorated",
          "is_enabled",
          "is_focused",
          "is_fullscreen",
          "is_maximizable",
          "is_maximized",
          "is_minimizable",
          "is_minimized",
          "is_resizable",
          "is_visible",
          "minimize",
          "monitor_from_point",
          "outer_position",
          "outer_size",
          "primary_monitor",
          "scale_factor",
          "scene_identifier",
          "show",
          "theme",
          "title"}},
    };
    for (const auto& [plugin, operations] : by_plugin) {
        for (const std::string& name : names_of(operations, plugin)) {
            expected.insert(name);
        }
    }
    ASSERT_EQ(expected.size(), 103u);

    const ResolvedGrant grant = resolve_grant(shell_permission_catalogue(), page_capability());
    std::set<std::string> allowed;
    for (const auto& [name, entries] : grant.allowed) {
        allowed.insert(name);
        ASSERT_EQ(entries.size(), 1u) << name;
        EXPECT_EQ(entries[0].context, ExecutionContext::Local);
        EXPECT_EQ(entries[0].windows, std::vector<std::string>{"main"});
        EXPECT_TRUE(entries[0].webviews.empty());
    }
    EXPECT_EQ(allowed, expected);
    EXPECT_TRUE(grant.denied.empty());
    EXPECT_FALSE(grant.app_defines_permissions);
}

TEST(ShellPermissions, TheOpenersScopeHoldsTheFourUrlPatterns) {
    const ResolvedGrant grant = resolve_grant(shell_permission_catalogue(), page_capability());
    ASSERT_EQ(grant.plugin_scopes.size(), 1u);
    const PluginScope& opener = grant.plugin_scopes.at("opener");
    const std::vector<nlohmann::ordered_json> expected = {
        {{"url", "mailto:*"}}, {{"url", "tel:*"}}, {{"url", "http://*"}}, {{"url", "https://*"}}};
    EXPECT_EQ(opener.allow, expected);
    EXPECT_TRUE(opener.deny.empty());
}

TEST(ShellPermissions, AnOperationReachedTwiceHasOneEntryAndDenyListsResolve) {
    PermissionCatalogue catalogue = shell_permission_catalogue();
    Capability capability = page_capability();
    capability.permissions.push_back(
        {"core:window", "allow-title"});  // also in core:window's default set
    capability.permissions.push_back({"log", "deny-log"});
    const ResolvedGrant grant = resolve_grant(catalogue, capability);
    EXPECT_EQ(grant.allowed.at("plugin:window|title").size(), 1u);
    ASSERT_EQ(grant.denied.count("plugin:log|log"), 1u);
    EXPECT_EQ(grant.allowed.size(), 103u);
}

}  // namespace
}  // namespace veldrix::config
