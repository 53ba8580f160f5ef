/*
 * Builds the shell's permission catalogue, the page's single capability, and the flattened grant
 * that the operation check reads. Each catalogue plugin holds an allow- and a deny- permission for
 * every operation, plus a default set of member names. The opener plugin adds a permission that
 * carries URL patterns as scope. resolve_grant walks the capability's references depth first,
 * expanding "default" into the plugin's set and any other identifier into its operations. It
 * records one grant entry, built from the capability's context and windows, under each full
 * operation name. A reference to an unknown plugin or identifier adds nothing and raises no error.
 */
#include "config/shell_permissions.h"

#include <algorithm>
#include <functional>
#include <set>

namespace veldrix::config {
namespace {

using Names = std::vector<std::string_view>;

// Underscores become dashes: ("allow-", "read_text") gives "allow-read-text", the form that
// default sets and the capability use to refer to permissions.
std::string permission_name(std::string_view prefix, std::string_view operation) {
    std::string name(prefix);
    for (char c : operation) {
        name.push_back(c == '_' ? '-' : c);
    }
    return name;
}

// Gives the default-set names that allow every listed operation; they match the identifiers
// plugin() makes from the same operation names.
std::vector<std::string> allow_each(const Names& operations) {
    std::vector<std::string> names;
    for (std::string_view operation : operations) {
        names.push_back(permission_name("allow-", operation));
    }
    return names;
}

// The operations are sorted first, so the permission order does not depend on how a list was
// written. Each operation yields an "allow-" and a "deny-" permission, neither with a scope.
// default_set is stored as given, and nothing checks that its members exist.
PluginPermissions plugin(std::string_view key, Names operations,
                         std::vector<std::string> default_set) {
    std::sort(operations.begin(), operations.end());
    PluginPermissions plugin{std::string(key), {}, std::move(default_set)};
    for (std::string_view operation : operations) {
        plugin.permissions.push_back(
            {permission_name("allow-", operation), {std::string(operation)}, {}, {}});
        plugin.permissions.push_back(
            {permission_name("deny-", operation), {}, {std::string(operation)}, {}});
    }
    return plugin;
}

// Plain concatenation with order kept and no removal of duplicates; a is taken by value, so the
// caller's list is left unchanged.
Names joined(Names a, const Names& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The app operations the page may ask: "shell_version" reports the version of the desktop shell
// itself.
const Names kAppGranted = {"bundle_type",       "identifier",      "name",
                           "register_listener", "remove_listener", "supports_multiple_windows",
                           "version",           "shell_version"};
// The "OutsideDefault" lists are given to plugin() with their counterparts, so each name gets
// permissions. They are left out of allow_each, so the default set never reaches them.
const Names kAppOutsideDefault = {"app_hide",
                                  "app_show",
                                  "default_window_icon",
                                  "exit",
                                  "fetch_data_store_identifiers",
                                  "remove_data_store",
                                  "set_app_theme",
                                  "set_dock_visibility"};
// kEvent, kImage, kMenu, kPath and kTray are each passed to allow_each whole, so every operation
// in them belongs to its plugin's default set.
const Names kEvent = {"emit", "emit_to", "listen", "unlisten"};
const Names kImage = {"from_bytes", "from_path", "new", "rgba", "size"};
const Names kMenu = {"append",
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
                     "text"};
const Names kPath = {"basename", "dirname",   "extname", "is_absolute",
                     "join",     "normalize", "resolve", "resolve_directory"};
const Names kTray = {"get_by_id",
                     "new",
                     "remove_by_id",
                     "set_icon",
                     "set_icon_as_template",
                     "set_icon_with_as_template",
                     "set_menu",
                     "set_show_menu_on_left_click",
                     "set_temp_dir_path",
                     "set_title",
                     "set_tooltip",
                     "set_visible"};
// Only these four webview operations are in the core:webview default set; the list below gets
// permissions but is never granted by default.
const Names kWebviewGranted = {"get_all_webviews", "internal_toggle_devtools", "webview_position",
                               "webview_size"};
const Names kWebviewOutsideDefault = {"clear_all_browsing_data",
                                      "create_webview",
                                      "create_webview_window",
                                      "print",
                                      "reparent",
                                      "set_webview_auto_resize",
                                      "set_webview_background_color",
                                      "set_webview_focus",
                                      "set_webview_position",
                                      "set_webview_size",
                                      "set_webview_zoom",
                                      "webview_close",
                                      "webview_hide",
                                      "webview_show"};
// The window operations of the default set; the page's capability adds hide, minimize and show.
const Names kWindowDefault = {
    "activity_name",      "available_monitors", "current_monitor", "cursor_position",
    "get_all_windows",    "inner_position",     "inner_size",      "internal_toggle_maximize",
    "is_always_on_top",   "is_closable",        "is_decorated",    "is_enabled",
    "is_focused",         "is_fullscreen",      "is_maximizable",  "is_maximized",
    "is_minimizable",     "is_minimized",       "is_resizable",    "is_visible",
    "monitor_from_point", "outer_position",     "outer_size",      "primary_monitor",
    "scale_factor",       "scene_identifier",   "theme",           "title"};
// hide, minimize and show lead this list: they are outside the window default set, and only the
// capability's explicit allow-hide, allow-minimize and allow-show references grant them.
const Names kWindowOutsideDefault = {"hide",
                                     "minimize",
                                     "show",
                                     "center",
                                     "close",
                                     "create",
                                     "destroy",
                                     "maximize",
                                     "request_user_attention",
                                     "set_always_on_bottom",
                                     "set_always_on_top",
                                     "set_background_color",
                                     "set_badge_count",
                                     "set_badge_label",
                                     "set_closable",
                                     "set_content_protected",
                                     "set_cursor_grab",
                                     "set_cursor_icon",
                                     "set_cursor_position",
                                     "set_cursor_visible",
                                     "set_decorations",
                                     "set_effects",
                                     "set_enabled",
                                     "set_focus",
                                     "set_focusable",
                                     "set_fullscreen",
                                     "set_fullscreen_on_monitor",
                                     "set_icon",
                                     "set_ignore_cursor_events",
                                     "set_max_size",
                                     "set_maximizable",
                                     "set_min_size",
                                     "set_minimizable",
                                     "set_overlay_icon",
                                     "set_position",
                                     "set_progress_bar",
                                     "set_resizable",
                                     "set_shadow",
                                     "set_simple_fullscreen",
                                     "set_size",
                                     "set_size_constraints",
                                     "set_skip_taskbar",
                                     "set_theme",
                                     "set_title",
                                     "set_title_bar_style",
                                     "set_visible_on_all_workspaces",
                                     "start_dragging",
                                     "start_resize_dragging",
                                     "toggle_maximize",
                                     "unmaximize",
                                     "unminimize"};
// Every notification operation goes through allow_each, so the plugin's "default" reference would
// allow all seventeen.
const Names kNotification = {"batch",
                             "cancel",
                             "check_permissions",
                             "create_channel",
                             "delete_channel",
                             "get_active",
                             "get_pending",
                             "is_permission_granted",
                             "list_channels",
                             "notify",
                             "permission_state",
                             "register_action_types",
                             "register_listener",
                             "remove_active",
                             "remove_listener",
                             "request_permission",
                             "show"};

// The URLs the page may open in the default browser.
const Names kOpenerUrls = {"mailto:*", "tel:*", "http://*", "https://*"};

// Besides the six allow/deny permissions for its three operations, the opener gets
// "allow-default-urls". That permission allows no operation and only contributes URL scope. The
// default set names it, so an ("opener", "default") reference brings in the scope as well.
PluginPermissions opener() {
    PluginPermissions opener =
        plugin("opener", {"open_path", "open_url", "reveal_item_in_dir"},
               {"allow-open-url", "allow-reveal-item-in-dir", "allow-default-urls"});
    Permission default_urls{"allow-default-urls", {}, {}, {}};
    for (std::string_view url : kOpenerUrls) {
        // Each pattern becomes a JSON object {"url": pattern}, the shape check_open_url's matcher
        // reads; "mailto:*" becomes {"url": "mailto:*"}.
        default_urls.scope_allow.push_back({{"url", url}});
    }
    opener.permissions.push_back(std::move(default_urls));
    return opener;
}

// The permission reached by a set member: "<key>:<identifier>" names another plugin key (which may
// itself hold colons, "core:path:default"); a bare identifier belongs to the set's own key.
PermissionRef member_ref(std::string_view own_key, std::string_view member) {
    // The last colon splits key from identifier: "core:path:default" gives ("core:path",
    // "default"), while a bare "allow-log" in the log plugin's set gives ("log", "allow-log").
    const auto colon = member.rfind(':');
    if (colon == std::string_view::npos) {
        return {std::string(own_key), std::string(member)};
    }
    return {std::string(member.substr(0, colon)), std::string(member.substr(colon + 1))};
}

}  // namespace

// Linear search; with duplicate keys the first plugin would win, and the pointer is valid only
// while plugins is left unchanged.
const PluginPermissions* PermissionCatalogue::find(std::string_view key) const {
    for (const PluginPermissions& plugin : plugins) {
        if (plugin.key == key) {
            return &plugin;
        }
    }
    return nullptr;
}

// One leading "core:" is removed: ("core:window", "hide") gives "plugin:window|hide", while
// ("opener", "open_url") gives "plugin:opener|open_url". The bare key "core" keeps its name.
std::string full_operation_name(std::string_view plugin_key, std::string_view operation) {
    constexpr std::string_view kCorePrefix = "core:";
    std::string_view plugin = plugin_key;
    if (plugin.substr(0, kCorePrefix.size()) == kCorePrefix) {
        plugin.remove_prefix(kCorePrefix.size());
    }
    std::string name = "plugin:";
    name.append(plugin).append("|").append(operation);
    return name;
}

PermissionCatalogue shell_permission_catalogue() {
    PermissionCatalogue catalogue;
    auto& p = catalogue.plugins;
    // The autostart default set allows all three of its operations.
    p.push_back(plugin("autostart", {"disable", "enable", "is_enabled"},
                       allow_each({"disable", "enable", "is_enabled"})));
    // The clipboard plugin has an empty default set, so the page gets exactly the read_text and
    // write_text operations that its capability names one by one.
    p.push_back(plugin("clipboard-manager",
                       {"clear", "read_image", "read_text", "write_html", "write_image",
                        "write_secret", "write_text"},
                       {}));
    // "core" has no operations of its own: its default set points at each core sub-plugin's
    // "default", so ("core", "default") expands into all nine of those default sets.
    p.push_back(plugin("core", {},
                       {"core:path:default", "core:event:default", "core:window:default",
                        "core:webview:default", "core:app:default", "core:image:default",
                        "core:resources:default", "core:menu:default", "core:tray:default"}));
    p.push_back(
        plugin("core:app", joined(kAppGranted, kAppOutsideDefault), allow_each(kAppGranted)));
    p.push_back(plugin("core:event", kEvent, allow_each(kEvent)));
    p.push_back(plugin("core:image", kImage, allow_each(kImage)));
    p.push_back(plugin("core:menu", kMenu, allow_each(kMenu)));
    p.push_back(plugin("core:path", kPath, allow_each(kPath)));
    p.push_back(plugin("core:resources", {"close"}, allow_each({"close"})));
    p.push_back(plugin("core:tray", kTray, allow_each(kTray)));
    p.push_back(plugin("core:webview", joined(kWebviewGranted, kWebviewOutsideDefault),
                       allow_each(kWebviewGranted)));
    p.push_back(plugin("core:window", joined(kWindowDefault, kWindowOutsideDefault),
                       allow_each(kWindowDefault)));
    // The deep-link default allows only get_current; registering and unregistering stay outside
    // it.
    p.push_back(plugin("deep-link", {"get_current", "is_registered", "register", "unregister"},
                       {"allow-get-current"}));
    p.push_back(plugin("log", {"log"}, {"allow-log"}));
    p.push_back(plugin("notification", kNotification, allow_each(kNotification)));
    p.push_back(opener());
    return catalogue;
}

// One capability for the local page in the window whose label matches the pattern "main", with no
// webview patterns. Its references mix whole default sets with single allow- permissions.
Capability page_capability() {
    return Capability{
        "default",
        {"main"},
        {},
        ExecutionContext::Local,
        {{"core", "default"},
         {"core:window", "allow-hide"},
         {"core:window", "allow-minimize"},
         {"core:window", "allow-show"},
         {"autostart", "default"},
         {"clipboard-manager", "allow-read-text"},
         {"clipboard-manager", "allow-write-text"},
         {"deep-link", "default"},
         {"opener", "default"}},
    };
}

ResolvedGrant resolve_grant(const PermissionCatalogue& catalogue, const Capability& capability) {
    ResolvedGrant grant;
    // Every granted operation gets this same entry, so all of them share the capability's context
    // and window patterns.
    const GrantEntry entry{capability.context, capability.windows, capability.webviews};
    // Each (plugin key, identifier) pair is expanded at most once. The pair is inserted before the
    // plugin lookup, so cycles between default sets end and unknown references are also skipped on
    // repeat.
    std::set<std::pair<std::string, std::string>> expanded;

    // A std::function holds the lambda so that it can call itself through the captured reference.
    const std::function<void(const PermissionRef&)> expand = [&](const PermissionRef& ref) {
        if (!expanded.insert({ref.plugin_key, ref.identifier}).second) {
            return;
        }
        const PluginPermissions* plugin = catalogue.find(ref.plugin_key);
        if (plugin == nullptr) {
            return;
        }
        // "default" always means the plugin's default set, even if a permission were named
        // "default".
        if (ref.identifier == "default") {
            for (const std::string& member : plugin->default_set) {
                expand(member_ref(plugin->key, member));
            }
            return;
        }
        // Every permission with the matching identifier is applied, not only the first.
        for (const Permission& permission : plugin->permissions) {
            if (permission.identifier != ref.identifier) {
                continue;
            }
            for (const std::string& operation : permission.allowed_operations) {
                auto& entries = grant.allowed[full_operation_name(plugin->key, operation)];
                // Only the first entry is kept for each operation; since all entries here are
                // equal, later references to the same operation add nothing.
                if (entries.empty()) {
                    entries.push_back(entry);
                }
            }
            for (const std::string& operation : permission.denied_operations) {
                auto& entries = grant.denied[full_operation_name(plugin->key, operation)];
                if (entries.empty()) {
                    entries.push_back(entry);
                }
            }
            // Scope patterns are added under the plugin key, not the operation; the expanded set
            // keeps one permission from adding its patterns twice.
            if (!permission.scope_allow.empty()) {
                auto& scope = grant.plugin_scopes[plugin->key].allow;
                scope.insert(scope.end(), permission.scope_allow.begin(),
                             permission.scope_allow.end());
            }
        }
    };
    // The reference ("core:window", "allow-hide") gives allowed["plugin:window|hide"]. The
    // reference ("opener", "default") grants open_url and reveal_item_in_dir and puts the four URL
    // patterns into plugin_scopes["opener"].allow.
    for (const PermissionRef& ref : capability.permissions) {
        expand(ref);
    }
    return grant;
}

}  // namespace veldrix::config
