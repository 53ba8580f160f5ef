/*
 * A plain record of one window's settings with a default for every field, handed to the shell when
 * it creates the window. Plain fields hold the value to use. An optional field holds a value only
 * when the record sets it. Small enums and the position and colour types give the value sets of
 * the style fields.
 */
#pragma once
// The settings of an application window as the desktop shell creates it. Sizes are logical pixels;
// an empty optional is a setting the record leaves to the shell.

#include <cstdint>
#include <optional>
#include <string>

namespace veldrix::config {

// Value sets of the optional or defaulted style fields below; each field says which default
// applies.
enum class WindowTheme { Light, Dark };
enum class TitleBarStyle { Visible, Transparent, Overlay };
enum class ScrollBarStyle { Default, FluentOverlay };
enum class BackgroundThrottling { Disabled, Suspend, Throttle };

// A logical position, used here for `traffic_light_position`.
struct LogicalPosition {
    double x = 0;
    double y = 0;
};

// One colour with 8-bit channels; a default-constructed value is all zeros, alpha included.
struct Rgba8 {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
};

// Only `label`, `url` and `title` start empty; every other field has a default value or an empty
// optional.
struct WindowConfig {
    std::string label;
    bool create = true;
    std::string url;  // a page of the application, relative to its origin
    std::optional<std::string> user_agent;
    bool drag_drop_enabled = true;
    bool center = false;
    // Set together or not at all for a fixed position; the page's main window leaves both empty
    // and sets `center` instead.
    std::optional<double> x;
    std::optional<double> y;
    // Default size 800 by 600 when the record gives none; the main window overrides the width to
    // 380.
    double width = 800;
    double height = 600;
    // Size limits: each bound is independent, and an empty one sets no limit from this record.
    std::optional<double> min_width;
    std::optional<double> min_height;
    std::optional<double> max_width;
    std::optional<double> max_height;
    std::optional<bool> prevent_overflow;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    std::string title;
    bool fullscreen = false;
    bool focus = true;
    bool focusable = true;
    bool transparent = false;
    bool maximized = false;
    bool visible = true;
    bool decorations = true;
    bool always_on_bottom = false;
    bool always_on_top = false;
    bool visible_on_all_workspaces = false;
    bool content_protected = false;
    bool skip_taskbar = false;
    std::optional<std::string> window_classname;
    bool no_redirection_bitmap = false;
    std::optional<WindowTheme> theme;
    TitleBarStyle title_bar_style = TitleBarStyle::Visible;
    std::optional<LogicalPosition> traffic_light_position;
    bool hidden_title = false;
    bool accept_first_mouse = false;
    std::optional<std::string> tabbing_identifier;
    std::optional<std::string> additional_browser_args;
    bool shadow = true;
    std::optional<std::string> window_effects;
    bool incognito = false;
    std::optional<std::string> parent;
    std::optional<std::string> proxy_url;
    bool zoom_hotkeys_enabled = false;
    bool browser_extensions_enabled = false;
    bool use_https_scheme = false;
    // Optional rather than false, so "not stated" differs from an explicit off.
    std::optional<bool> devtools;
    std::optional<Rgba8> background_color;
    std::optional<BackgroundThrottling> background_throttling;
    bool javascript_disabled = false;
    bool allow_link_preview = true;
    bool disable_input_accessory_view = false;
    std::optional<std::string> data_directory;
    std::optional<std::string> data_store_identifier;
    ScrollBarStyle scroll_bar_style = ScrollBarStyle::Default;
    bool limit_navigations_to_app_bound_domains = false;
    std::optional<std::string> activity_name;
    std::optional<std::string> created_by_activity_name;
    std::optional<std::string> requested_by_scene_identifier;
    bool general_autofill_enabled = true;
};

}  // namespace veldrix::config
