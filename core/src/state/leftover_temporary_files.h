#pragma once
// The new files of writes (write_file_atomically) that a run killed between creating and renaming
// them left in the data folder. Removed once at start-up, before anything of this run writes there.

#include <filesystem>
#include <functional>
#include <string_view>

namespace veldrix::state {

// Removes each entry of the folder whose name temporary_path gives for a file that `is_data_file`
// accepts by its name. Only the entries themselves: a link is removed, never followed; folders,
// what they hold and every other name stay.
void remove_leftover_temporary_files(const std::filesystem::path& folder,
                                     const std::function<bool(std::string_view)>& is_data_file);

}  // namespace veldrix::state
