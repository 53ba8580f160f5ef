/*
 * Reads an exchange file whole through state::read_file, capped at kMaxExchangeFileBytes, keeping
 * only the failure's description as the error.
 */
#include "elevation/exchange_files.h"

#include "state/data_files.h"

namespace veldrix::elevation {

Result<std::string, std::string> read_exchange_file(const std::filesystem::path& path) {
    auto bytes = state::read_file(path, kMaxExchangeFileBytes);
    if (!bytes) {
        return fail(std::move(bytes.error().description));
    }
    return std::move(*bytes);
}

}  // namespace veldrix::elevation
