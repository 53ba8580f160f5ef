#include <cstdlib>
#include <system_error>

#include "common/platform.h"
#include "common/text.h"

namespace veldrix::platform {

std::filesystem::path path_from_utf8(std::string_view utf8) {
    return std::filesystem::path(std::string(utf8));
}

std::string path_to_utf8(const std::filesystem::path& path) {
    return text::repair_utf8(path.native());
}

std::optional<std::string> path_to_utf8_strict(const std::filesystem::path& path) {
    if (!text::is_valid_utf8(path.native())) {
        return std::nullopt;
    }
    return path.native();
}

std::optional<std::string> env_var(std::string_view name) {
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr || !text::is_valid_utf8(value)) {
        return std::nullopt;
    }
    return std::string(value);
}

std::filesystem::path temp_dir() {
    std::error_code error;
    std::filesystem::path dir = std::filesystem::temp_directory_path(error);
    return error ? std::filesystem::path("/tmp") : dir;
}

Result<std::filesystem::path, std::string> current_executable() {
    std::error_code error;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return fail(error.message());
    }
    return path;
}

Result<std::vector<std::string>, InvalidArgument> process_arguments(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) {
        if (!text::is_valid_utf8(argv[i])) {
            return fail(InvalidArgument{static_cast<std::size_t>(i)});
        }
        if (i > 0) {
            arguments.emplace_back(argv[i]);
        }
    }
    return arguments;
}

}  // namespace veldrix::platform
