// A stand-in installer or program for the launch tests: writes the arguments it was started with,
// one a line in UTF-8, to "<its own path>.arguments".

#include <filesystem>
#include <fstream>
#include <string>

#include "common/platform.h"

int main(int argc, char** argv) {
    const auto self = veldrix::platform::current_executable();
    const auto arguments = veldrix::platform::process_arguments(argc, argv);
    if (!self || !arguments) {
        return 1;
    }
    std::string text;
    for (const auto& argument : *arguments) {
        text += argument + "\n";
    }
    std::ofstream(std::filesystem::path(self->native() + L".arguments"), std::ios::binary) << text;
    return 0;
}
