/*
 * Builds a StateError from a FileError, keeping its description and no-space flag, and prefixes
 * the description for display.
 */
#include "state/state_error.h"

#include "state/data_files.h"

namespace veldrix::state {

StateError StateError::of(const FileError& error) {
    return {error.description, error.no_space};
}

std::string StateError::display_text() const {
    return "خطای فایل: " + description;
}

}  // namespace veldrix::state
