#include "state/store_error.h"

namespace veldrix::state {

std::string StoreError::display_text() const {
    if (const Io* failure = io()) {
        return "خطای فایل: " + failure->description;
    }
    // U+200C (zero-width non-joiner) inside the second word.
    return "خطای ذخیره\u200Cسازی اعتبارنامه (کد " + std::to_string(win32()->code) + ")";
}

}  // namespace veldrix::state
