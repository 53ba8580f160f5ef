#include "state/state_error.h"

namespace veldrix::state {

std::string StateError::display_text() const {
    return "خطای فایل: " + description;
}

}  // namespace veldrix::state
