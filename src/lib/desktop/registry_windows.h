#pragma once
// The few registry operations the desktop shell needs, on keys under HKEY_CURRENT_USER (Windows).

#include <optional>
#include <string>

#include "common/result.h"

namespace veldrix::desktop::registry {

// Key paths and value names are UTF-8 ("Software\\Classes\\veldrix"); an empty name is the key's
// default value. Errors carry the system's description.
Status<std::string> set_string(const std::string& key_path, const std::string& name,
                               const std::string& value);
// Nothing when the key or the value does not exist.
Result<std::optional<std::string>, std::string> get_string(const std::string& key_path,
                                                           const std::string& name);
// Succeeds when the value or the key is already absent.
Status<std::string> delete_value(const std::string& key_path, const std::string& name);
Status<std::string> delete_tree(const std::string& key_path);

}  // namespace veldrix::desktop::registry
