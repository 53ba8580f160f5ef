#include "updater/installer_digest.h"

#include <string>
#include <system_error>

#include "common/sha256.h"
#include "common/text.h"

namespace veldrix::updater {
namespace {

bool digest_matches(std::string_view actual_hex, std::string_view expected) {
    return text::ascii_lower(text::trim(expected)) == actual_hex;
}

}  // namespace

Result<InstallerFile, UpdateError> verify_installer_sha256(const std::filesystem::path& installer,
                                                           std::string_view expected) {
    Sha256 digest;
    auto file = InstallerFile::open_and_read(
        installer, [&digest](std::string_view bytes) { digest.add(bytes); });
    if (!file) {
        return fail(UpdateError{UpdateError::ReadFailed{std::move(file).error()}});
    }
    if (digest_matches(hex_of(digest.finish()), expected)) {
        return std::move(file).value();
    }
    file->release();
    std::error_code ignored;
    std::filesystem::remove(installer, ignored);
    return fail(UpdateError{UpdateError::ChecksumMismatch{}});
}

}  // namespace veldrix::updater
