/*
 * Decides whether a page's call to a shell operation may run. The resolved grant must hold an
 * allowed entry under the exact operation name whose context and window patterns fit the call, and
 * no denied entry may fit. The name must also be in this shell's provided list.
 * plugin:opener|open_url then also checks its url argument against the opener's scope. Window
 * labels and URLs are both compared with matches_wildcard.
 */
#include "config/shell_operation_check.h"

#include <algorithm>
#include <array>

#include "common/json.h"

namespace veldrix::config {
namespace {

constexpr std::string_view kOpenUrl = "plugin:opener|open_url";

// What this shell implements of the granted operations: those the page calls.
constexpr std::array<std::string_view, 14> kProvided = {
    "plugin:app|identifier",
    "plugin:app|name",
    "plugin:app|version",
    "plugin:autostart|disable",
    "plugin:autostart|enable",
    "plugin:autostart|is_enabled",
    "plugin:clipboard-manager|read_text",
    "plugin:clipboard-manager|write_text",
    "plugin:event|listen",
    "plugin:event|unlisten",
    "plugin:opener|open_url",
    "plugin:window|hide",
    "plugin:window|minimize",
    "plugin:window|show",
};

// An entry for local pages refuses calls from other pages. At least one window pattern must match
// the caller's label, so an entry with no window patterns matches nothing, and its webview
// patterns are never consulted.
bool entry_matches(const GrantEntry& entry, const ShellCall& call) {
    if (entry.context == ExecutionContext::Local && !call.local_page) {
        return false;
    }
    return std::any_of(entry.windows.begin(), entry.windows.end(), [&](const std::string& pattern) {
        return matches_wildcard(pattern, call.window_label);
    });
}

bool any_entry_matches(const std::map<std::string, std::vector<GrantEntry>>& entries,
                       const ShellCall& call) {
    // The lookup uses the exact full name, such as "plugin:window|hide"; no wildcard applies to
    // operation names.
    const auto found = entries.find(std::string(call.full_name));
    if (found == entries.end()) {
        return false;
    }
    return std::any_of(found->second.begin(), found->second.end(),
                       [&](const GrantEntry& entry) { return entry_matches(entry, call); });
}

// The opener opens a URL only when an allowed entry of its scope matches the whole URL and the call
// names no program to open it with (the entries name none).
Status<std::string> check_open_url(const ResolvedGrant& grant, const nlohmann::ordered_json& args) {
    // args must be a JSON object whose "url" member is a string; otherwise the call fails before
    // any scope check.
    const auto url = args.is_object() ? args.find("url") : args.end();
    if (!args.is_object() || url == args.end() || !url->is_string()) {
        return fail(std::string(kOpenUrl) + ": the argument url must be a text");
    }
    const std::string& text = url->get_ref<const std::string&>();
    std::string refusal = "Not allowed to open url " + text;

    // Any non-null "with" refuses the call whatever the URL. A non-string value is written as
    // compact JSON after " with ".
    const auto with = args.find("with");
    if (with != args.end() && !with->is_null()) {
        refusal +=
            " with " + (with->is_string() ? with->get<std::string>() : json::write_compact(*with));
        return fail(std::move(refusal));
    }
    const auto scope = grant.plugin_scopes.find("opener");
    if (scope == grant.plugin_scopes.end()) {
        return fail(std::move(refusal));
    }
    // A scope entry counts only if it has a string "url" pattern that matches the whole URL; a URL
    // beginning with "tel:", for example, matches the pattern "tel:*".
    const auto matches = [&](const nlohmann::ordered_json& entry) {
        const auto pattern = entry.find("url");
        return pattern != entry.end() && pattern->is_string() &&
               matches_wildcard(pattern->get_ref<const std::string&>(), text);
    };
    const bool denied = std::any_of(scope->second.deny.begin(), scope->second.deny.end(), matches);
    const bool allowed =
        std::any_of(scope->second.allow.begin(), scope->second.allow.end(), matches);
    // A matching deny entry wins over any allow entry, and with no allow entry the URL is refused.
    if (denied || !allowed) {
        return fail(std::move(refusal));
    }
    return ok();
}

}  // namespace

bool is_shell_operation(std::string_view name) {
    // Only a prefix test; substr clamps, so names shorter than seven characters simply fail.
    return name.substr(0, 7) == "plugin:";
}

bool is_provided_shell_operation(std::string_view full_name) {
    return std::find(kProvided.begin(), kProvided.end(), full_name) != kProvided.end();
}

Status<std::string> check_shell_operation(const ResolvedGrant& grant, const ShellCall& call) {
    // The three reasons for refusal (no matching allow, a matching deny, not provided) give the
    // same text, so the page cannot tell them apart.
    const bool allowed =
        any_entry_matches(grant.allowed, call) && !any_entry_matches(grant.denied, call);
    if (!allowed || !is_provided_shell_operation(call.full_name)) {
        return fail("Command " + std::string(call.full_name) + " not allowed by ACL");
    }
    // open_url has already passed the grant check above and still needs its URL to pass the scope.
    if (call.full_name == kOpenUrl) {
        return check_open_url(grant, call.args);
    }
    return ok();
}

// Worked case: the pattern "a*c" against "abbc" first matches 'a'. The star records text position
// 1, then 'c' fails against 'b' twice, moving the resume point to 2 and then 3. Finally 'c'
// matches 'c', so the result is true.
bool matches_wildcard(std::string_view pattern, std::string_view text) {
    // Greedy matching with backtracking to the last star: linear for patterns with one star.
    std::size_t p = 0, t = 0;
    std::size_t star = std::string_view::npos, resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            // Retry just after the star, letting the star take one more character of the text.
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

}  // namespace veldrix::config
