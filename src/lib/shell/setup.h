#pragma once
// Set-up, once, after window "main" exists and before any other event is handled.

#include <filesystem>
#include <string>

#include "common/result.h"

namespace veldrix::shell {

class Shell;

void setup(Shell& shell, const Result<std::filesystem::path, std::string>& executable);

}  // namespace veldrix::shell
