/*
 * Assembles the fixed application configuration and answers two lookups on it. An anonymous helper
 * fills the one main window record, and build_app_configuration adds identity, build paths, icons,
 * the deep-link plugin entry, the asset table, the package record and the permission grant.
 * app_configuration_thread runs that build and turns any std::exception into an error text. window
 * and desktop_url_schemes read the finished configuration back: the window list by label, and the
 * scheme list that build_app_configuration wrote into the plugins map.
 */
#include "config/app_configuration.h"

#include <exception>

#include "config/app_version.h"

namespace veldrix::config {
namespace {

// The scheme of the sign-in callback, which the desktop registers for the program.
constexpr std::string_view kUrlScheme = "veldrix";

// Every field is assigned explicitly, so the record does not rest on WindowConfig's member
// defaults. The result is a centred, transparent, shadowless window of 380 by 600 that cannot be
// resized or maximized. Its label is kMainWindowLabel, which window() and the page capability's
// "main" window pattern are compared with.
WindowConfig main_window() {
    WindowConfig w;
    w.label = std::string(kMainWindowLabel);
    w.create = true;
    w.url = "index.html";
    w.user_agent = std::nullopt;
    w.drag_drop_enabled = true;
    w.center = true;
    w.x = std::nullopt;
    w.y = std::nullopt;
    w.width = 380;
    w.height = 600;
    w.min_width = std::nullopt;
    w.min_height = std::nullopt;
    w.max_width = std::nullopt;
    w.max_height = std::nullopt;
    w.prevent_overflow = std::nullopt;
    w.resizable = false;
    w.maximizable = false;
    w.minimizable = true;
    w.closable = true;
    w.title = std::string(kProductName);
    w.fullscreen = false;
    w.focus = true;
    w.focusable = true;
    w.transparent = true;
    w.maximized = false;
    w.visible = true;
    w.decorations = false;  // the page draws the frame
    w.always_on_bottom = false;
    w.always_on_top = false;
    w.visible_on_all_workspaces = false;
    w.content_protected = false;
    w.skip_taskbar = false;
    w.window_classname = std::nullopt;
    w.no_redirection_bitmap = false;
    w.theme = std::nullopt;
    w.title_bar_style = TitleBarStyle::Visible;
    w.traffic_light_position = std::nullopt;
    w.hidden_title = false;
    w.accept_first_mouse = false;
    w.tabbing_identifier = std::nullopt;
    w.additional_browser_args = std::nullopt;
    w.shadow = false;
    w.window_effects = std::nullopt;
    w.incognito = false;
    w.parent = std::nullopt;
    w.proxy_url = std::nullopt;
    w.zoom_hotkeys_enabled = false;
    w.browser_extensions_enabled = false;
    w.use_https_scheme = false;
    w.devtools = std::nullopt;
    w.background_color = std::nullopt;
    w.background_throttling = std::nullopt;
    w.javascript_disabled = false;
    w.allow_link_preview = true;
    w.disable_input_accessory_view = false;
    w.data_directory = std::nullopt;
    w.data_store_identifier = std::nullopt;
    w.scroll_bar_style = ScrollBarStyle::Default;
    w.limit_navigations_to_app_bound_domains = false;
    w.activity_name = std::nullopt;
    w.created_by_activity_name = std::nullopt;
    w.requested_by_scene_identifier = std::nullopt;
    w.general_autofill_enabled = true;
    return w;
}

}  // namespace

// Linear search in list order where the first equal label wins. The pointer points into
// app.windows and stays valid only while that vector is left unchanged.
const WindowConfig* AppConfiguration::window(std::string_view label) const {
    for (const WindowConfig& w : app.windows) {
        if (w.label == label) {
            return &w;
        }
    }
    return nullptr;
}

std::vector<std::string> AppConfiguration::desktop_url_schemes() const {
    std::vector<std::string> schemes;
    const auto deep_link = plugins.find("deep-link");
    if (deep_link == plugins.end()) {
        return schemes;
    }
    // value() returns the "desktop" member, or an empty object when it is absent; binding the
    // returned temporary to a const reference keeps it alive to the end of the function.
    const nlohmann::ordered_json& desktop =
        deep_link->second.value("desktop", nlohmann::ordered_json::object());
    // A missing "schemes" member, or one that is not an array, gives an empty list rather than an
    // error.
    const auto listed = desktop.find("schemes");
    if (listed == desktop.end() || !listed->is_array()) {
        return schemes;
    }
    // Non-string elements are skipped, not rejected: [kUrlScheme, 3] yields only the scheme text.
    for (const auto& scheme : *listed) {
        if (scheme.is_string()) {
            schemes.push_back(scheme.get<std::string>());
        }
    }
    return schemes;
}

// Every part is fixed except the asset table passed in and the icon loaded below. The last three
// steps depend on their order, as noted at the grant.
AppConfiguration build_app_configuration(AssetTable assets) {
    AppConfiguration config;
    config.product_name = std::string(kProductName);
    config.version = kAppVersion;
    config.identifier = std::string(kAppIdentifier);

    config.app.windows.push_back(main_window());
    config.app.security = SecurityConfig{std::nullopt, std::nullopt, false};
    config.app.inject_shell_script = false;

    config.build.dev_server_url = "http://localhost:1420/";
    config.build.built_page_dir = "../dist";

    config.bundle.icons = {"icons/32x32.png", "icons/128x128.png", "icons/icon.ico"};

    // This builds {"deep-link": {"desktop": {"schemes": [kUrlScheme]}}}, the exact shape
    // desktop_url_schemes reads back, so the two must change together.
    nlohmann::ordered_json schemes = nlohmann::ordered_json::array({kUrlScheme});
    nlohmann::ordered_json desktop = {{"schemes", std::move(schemes)}};
    config.plugins.emplace("deep-link", nlohmann::ordered_json{{"desktop", std::move(desktop)}});

    // The table goes on the heap behind a pointer to const. Moving the configuration then moves
    // only the pointer, and nothing can alter the table through it.
    config.assets = std::make_unique<const AssetTable>(std::move(assets));
    config.default_window_icon = load_default_window_icon();

    // The package version repeats the app version as separate numbers with empty pre-release and
    // build tags, and authors is left empty.
    config.package =
        PackageInfo{std::string(kProductName),
                    SemanticVersion{kAppVersionMajor, kAppVersionMinor, kAppVersionPatch, "", ""},
                    "", "Veldrix Windows client", "veldrix"};

    config.permission_catalogue = shell_permission_catalogue();
    config.page_capability = page_capability();
    // resolve_grant reads the catalogue and capability assigned on the two lines above, so these
    // three assignments must stay in this order.
    config.grant = resolve_grant(config.permission_catalogue, config.page_capability);
    return config;
}

// Only exceptions derived from std::exception are caught. The fixed prefix followed by
// error.what() becomes the failure text, so the caller gets one line.
Result<AppConfiguration, std::string> app_configuration_thread(AssetTable assets) {
    try {
        return build_app_configuration(std::move(assets));
    } catch (const std::exception& error) {
        return fail(
            std::string("the generated application context failed while it was being created: ") +
            error.what());
    }
}

}  // namespace veldrix::config
