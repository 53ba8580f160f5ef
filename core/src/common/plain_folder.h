#pragma once
// A folder opened as itself: a link, a junction or another reparse point in its place is refused,
// never followed. What is made through the returned folder stays in it even when its name is
// given to a link afterwards.

#include <filesystem>
#include <string>

#include "common/owned_file.h"
#include "common/result.h"

namespace veldrix {

#ifdef _WIN32
// Held without delete sharing: while it is open the folder cannot be renamed away and replaced.
using OpenFolder = OwnedHandle;
#else
using OpenFolder = OwnedDescriptor;
#endif

// Fails with the system's text, without the path, or with "not a plain folder".
Result<OpenFolder, std::string> open_plain_folder(const std::filesystem::path& folder);

}  // namespace veldrix
