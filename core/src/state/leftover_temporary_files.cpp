/*
 * Scans the folder once and removes each leftover temporary entry whose data file the caller's
 * predicate accepts.
 */
#include "state/leftover_temporary_files.h"

#include <system_error>

#include "common/platform.h"
#include "state/data_files.h"

namespace veldrix::state {

namespace fs = std::filesystem;

void remove_leftover_temporary_files(const fs::path& folder,
                                     const std::function<bool(std::string_view)>& is_data_file) {
    std::error_code error;
    // A failure to open or advance the listing ends the scan quietly; entries already removed stay
    // removed.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const auto target = temporary_name_target(platform::path_to_utf8(it->path().filename()));
        if (!target || !is_data_file(*target)) {
            continue;
        }
        std::error_code unknown;
        const fs::file_type type = it->symlink_status(unknown).type();
        // symlink_status does not follow links; an entry whose type could not be read is left in
        // place.
        if (!unknown && (type == fs::file_type::regular || type == fs::file_type::symlink)) {
            remove_file(it->path());
        }
    }
}

}  // namespace veldrix::state
