#pragma once
// The check that every shell operation called by the page passes before it runs. Shell operations
// are the names that begin with "plugin:"; the program's own commands do not go through it.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/result.h"
#include "config/shell_permissions.h"

namespace veldrix::config {

struct ShellCall {
    std::string_view window_label;  // the calling window
    bool local_page = true;         // the page came from the application's own assets
    std::string_view full_name;     // "plugin:window|hide"
    const nlohmann::ordered_json& args;
};

bool is_shell_operation(std::string_view name);

// The shell operations this shell provides: the ones the page calls.
bool is_provided_shell_operation(std::string_view full_name);

// Whether the call may run. Refused, with the text the page receives:
// - "Command <full name> not allowed by ACL" when the grant allows the operation for no entry that
//   matches the window and the page, a denied entry matches, or this shell does not provide it;
// - "Not allowed to open url <url>" (then " with <program>" when one was named) when
//   plugin:opener|open_url names a URL outside the opener's scope or a program to open it with.
Status<std::string> check_shell_operation(const ResolvedGrant& grant, const ShellCall& call);

// `*` stands for any run of characters, "/" included; everything else matches itself.
bool matches_wildcard(std::string_view pattern, std::string_view text);

}  // namespace veldrix::config
