#include "state/device_identity.h"

#include "common/platform.h"
#include "common/text.h"
#include "common/uuid.h"
#include "state/data_files.h"

namespace veldrix::state {

Result<std::string, StoreError> load_or_create_device_id(const std::filesystem::path& data_folder) {
    const std::filesystem::path file = data_folder / kDeviceIdFile;
    if (auto stored = read_file(file); stored && text::is_valid_utf8(*stored)) {
        std::string_view identity = text::trim(*stored);
        if (!identity.empty()) {
            return std::string(identity);
        }
    }
    std::string identity = uuid_v4();
    if (auto created = create_data_folder(data_folder); !created) {
        return fail(StoreError::Io{created.error().description});
    }
    if (auto written = write_file_atomically(file, identity); !written) {
        return fail(StoreError::Io{written.error().description});
    }
    return identity;
}

std::string read_device_name() {
    // env_var gives nothing for a value that is not valid Unicode.
    return platform::env_var("COMPUTERNAME").value_or("windows");
}

}  // namespace veldrix::state
