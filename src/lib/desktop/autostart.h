#pragma once
// Start at user logon, per user, without extra arguments: a value of the Run key on Windows, an
// XDG autostart entry elsewhere.

#include <filesystem>
#include <string>
#include <utility>

#include "common/result.h"

namespace veldrix::desktop {

class Autostart {
public:
    // `location` is where the entry lives: on Windows a key path under HKEY_CURRENT_USER, elsewhere
    // a folder (UTF-8). default_location() gives the system's own.
    Autostart(std::string app_name, std::filesystem::path executable, std::string location)
        : app_name_(std::move(app_name)),
          executable_(std::move(executable)),
          location_(std::move(location)) {}

    static Result<std::string, std::string> default_location();

    Result<bool, std::string> is_enabled() const;
    Status<std::string> enable() const;
    // Removing an entry that is not there succeeds.
    Status<std::string> disable() const;

private:
    std::string app_name_;
    std::filesystem::path executable_;
    std::string location_;
};

}  // namespace veldrix::desktop
