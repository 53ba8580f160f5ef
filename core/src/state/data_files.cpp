#include "state/data_files.h"

#include "common/data_folder.h"
#include "common/plain_folder.h"
#include "common/platform.h"
#include "common/uuid.h"

namespace veldrix::state {
namespace {

constexpr std::string_view kTemporaryExtension = ".tmp";
constexpr std::string_view kMovedAsideExtension = ".moved";
constexpr std::size_t kUuidLength = 36;

}  // namespace

Status<FileError> create_data_folder(const std::filesystem::path& folder) {
    if (auto created = create_private_folder(folder); !created) {
        return fail(FileError{std::move(created).error()});
    }
    return {};
}

std::filesystem::path temporary_path(const std::filesystem::path& path) {
    std::filesystem::path name = path.stem();
    name += "." + uuid_v4();
    name += path.extension();
    name += kTemporaryExtension;
    return path.parent_path() / name;
}

std::filesystem::path moved_aside_path(const std::filesystem::path& path) {
    std::filesystem::path name = path.filename();
    name += "." + uuid_v4();
    name += kMovedAsideExtension;
    return path.parent_path() / name;
}

std::optional<std::string> temporary_name_target(std::string_view name) {
    if (!name.ends_with(kTemporaryExtension)) {
        return std::nullopt;
    }
    name.remove_suffix(kTemporaryExtension.size());
    // The target's extension, when it has one, follows the uuid: try none, then the last dot's.
    for (const std::size_t extension_at : {name.size(), name.rfind('.')}) {
        if (extension_at == std::string_view::npos) {
            continue;
        }
        const std::string_view head = name.substr(0, extension_at);
        const std::string_view extension = name.substr(extension_at);
        if (head.size() <= kUuidLength + 1 || head[head.size() - kUuidLength - 1] != '.' ||
            !is_uuid_v4(head.substr(head.size() - kUuidLength))) {
            continue;
        }
        const std::string_view stem = head.substr(0, head.size() - kUuidLength - 1);
        std::string target = std::string(stem) + std::string(extension);
        // Only the split into stem and extension that temporary_path itself makes.
        const std::filesystem::path target_path = platform::path_from_utf8(target);
        if (platform::path_to_utf8(target_path.stem()) == stem &&
            platform::path_to_utf8(target_path.extension()) == extension) {
            return target;
        }
    }
    return std::nullopt;
}

Status<FileError> write_file_atomically(const std::filesystem::path& path, std::string_view bytes) {
    if (auto folder = open_plain_folder(path.has_parent_path() ? path.parent_path() : ".");
        !folder) {
        return fail(FileError{std::move(folder).error()});
    }
    const std::filesystem::path temporary = temporary_path(path);
    if (auto written = write_new_file_flushed(temporary, bytes); !written) {
        return written;
    }
    if (auto replaced = replace_file(temporary, path); !replaced) {
        remove_file(temporary);
        return replaced;
    }
    return {};
}

bool has_no_room_for(const std::filesystem::path& path, std::size_t bytes) {
    const std::filesystem::path trial = temporary_path(path);
    if (auto written = write_new_file_flushed(trial, std::string(bytes, '\0')); !written) {
        return written.error().no_space;
    }
    remove_file(trial);
    return false;
}

}  // namespace veldrix::state
