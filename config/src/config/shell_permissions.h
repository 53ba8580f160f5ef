#pragma once
// The catalogue of the desktop shell's permissions, the page's capability and the grant resolved
// from them. The shell consults the resolved grant on every shell operation the page calls
// (shell_operation_check.h).

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace veldrix::config {

// A permission of one plugin: "allow-<operation>" names one operation it allows, "deny-<operation>"
// one it denies; a scope-only permission names no operation and brings scope entries instead.
struct Permission {
    std::string identifier;
    std::vector<std::string> allowed_operations;
    std::vector<std::string> denied_operations;
    std::vector<nlohmann::ordered_json> scope_allow;
};

// One plugin key of the catalogue: "core:window", "opener", ... Members of `default_set` are
// permission identifiers of this key, or "<other key>:<identifier>" for another key.
struct PluginPermissions {
    std::string key;
    std::vector<Permission> permissions;
    std::vector<std::string> default_set;
};

struct PermissionCatalogue {
    std::vector<PluginPermissions> plugins;  // ascending by key

    const PluginPermissions* find(std::string_view key) const;
};

// A permission or set named in a capability: plugin key and identifier ("default" for the set).
struct PermissionRef {
    std::string plugin_key;
    std::string identifier;
};

enum class ExecutionContext { Local, Remote };

struct Capability {
    std::string identifier;
    std::vector<std::string> windows;   // wildcard patterns of window labels
    std::vector<std::string> webviews;  // wildcard patterns of webview labels
    ExecutionContext context = ExecutionContext::Local;
    std::vector<PermissionRef> permissions;
};

struct GrantEntry {
    ExecutionContext context = ExecutionContext::Local;
    std::vector<std::string> windows;
    std::vector<std::string> webviews;
};

struct PluginScope {
    std::vector<nlohmann::ordered_json> allow;
    std::vector<nlohmann::ordered_json> deny;
};

struct ResolvedGrant {
    // Keyed by the operation's full name, "plugin:<plugin>|<operation>".
    std::map<std::string, std::vector<GrantEntry>> allowed;
    std::map<std::string, std::vector<GrantEntry>> denied;
    std::map<std::string, PluginScope> plugin_scopes;  // keyed by plugin key ("opener")
    bool app_defines_permissions = false;
};

// "plugin:" + plugin + "|" + operation, where a key "core:<name>" gives the plugin "<name>".
std::string full_operation_name(std::string_view plugin_key, std::string_view operation);

PermissionCatalogue shell_permission_catalogue();
// The page's one capability: window "main", local pages only.
Capability page_capability();
ResolvedGrant resolve_grant(const PermissionCatalogue& catalogue, const Capability& capability);

}  // namespace veldrix::config
