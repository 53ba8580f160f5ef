#pragma once
// The built-in application configuration that the desktop shell is built from. It is constant: no
// file is read. Start-up builds it once, on a thread with an 8 MiB stack (stack_thread.h), before
// any of the shell's services exist, and the shell keeps it unchanged until the process ends.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.h"
#include "config/asset_table.h"
#include "config/shell_permissions.h"
#include "config/window_config.h"
#include "config/window_icon.h"

namespace veldrix::config {

inline constexpr std::string_view kProductName = "Veldrix";
// The single-instance guard and the log folder are named after it.
inline constexpr std::string_view kAppIdentifier = "com.bramblewort.veldrix";
inline constexpr std::string_view kMainWindowLabel = "main";

struct SecurityConfig {
    std::optional<std::string> content_security_policy;      // none: the shell adds no policy
    std::optional<std::string> dev_content_security_policy;  // none
    bool isolation_frame = false;                            // the page talks to the shell directly
};

struct AppSection {
    std::vector<WindowConfig> windows;
    SecurityConfig security;
    // The shell injects no script API of its own: the page carries its own bridge.
    bool inject_shell_script = false;
};

struct BuildSection {
    std::string dev_server_url;  // the page's development server
    std::string built_page_dir;  // the page's build output, relative to the configuration
};

struct BundleSection {
    std::vector<std::string> icons;  // for packaging
};

struct SemanticVersion {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::string pre_release;
    std::string build;

    friend bool operator==(const SemanticVersion&, const SemanticVersion&) = default;
};

struct PackageInfo {
    std::string name;
    SemanticVersion version;
    std::string authors;
    std::string description;
    std::string short_name;
};

struct AppConfiguration {
    std::string product_name;
    std::string version;
    std::string identifier;
    AppSection app;
    BuildSection build;
    BundleSection bundle;
    // Plugin key to its configuration: only "deep-link", {"desktop": {"schemes": ["veldrix"]}}.
    std::map<std::string, nlohmann::ordered_json> plugins;
    std::unique_ptr<const AssetTable> assets;
    std::optional<WindowIcon> default_window_icon;
    PackageInfo package;
    PermissionCatalogue permission_catalogue;
    Capability page_capability;
    ResolvedGrant grant;

    // The window record with this label, or nullptr.
    const WindowConfig* window(std::string_view label) const;
    // The URL schemes of the "deep-link" plugin's "desktop" entry, for the desktop to register.
    std::vector<std::string> desktop_url_schemes() const;
};

// Builds the whole configuration around the page's assets. Its only other input is the executable's
// icon resource (Windows) or the icon compiled into the program (Linux).
AppConfiguration build_app_configuration(AssetTable assets);

// The body of the configuration thread: builds the configuration, and reports a failure while
// building (running out of memory) as one line of text instead of letting it leave the thread.
Result<AppConfiguration, std::string> app_configuration_thread(AssetTable assets);

}  // namespace veldrix::config
