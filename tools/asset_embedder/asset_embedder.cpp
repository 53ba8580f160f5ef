// asset_embedder <page folder> <output .cpp> <function>
// Writes the C++ source of the asset table of every file in the page folder (table_source.h). The
// output is rewritten only when its text changes, so an unchanged page compiles nothing again.

#include <fstream>
#include <iostream>
#include <iterator>

#include "asset_files.h"
#include "common/platform.h"
#include "perfect_hash_builder.h"
#include "table_source.h"

namespace {

int run(const std::filesystem::path& folder, const std::filesystem::path& output,
        std::string_view function) {
    using namespace veldrix::asset_embedder;
    auto page = read_page_files(folder);
    if (!page) {
        std::cerr << "asset_embedder: " << page.error() << "\n";
        return 1;
    }
    std::vector<std::string> keys;
    for (const StoredFile& file : page->files) {
        keys.push_back(file.key);
    }
    auto layout = build_perfect_hash(keys);
    if (!layout) {
        std::cerr << "asset_embedder: " << layout.error() << "\n";
        return 1;
    }
    const std::string source = table_source(page.value(), layout.value(), function);

    std::ifstream existing(output, std::ios::binary);
    if (existing && std::string(std::istreambuf_iterator<char>(existing), {}) == source) {
        return 0;
    }
    existing.close();
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out << source;
    out.close();
    if (!out) {
        std::cerr << "asset_embedder: cannot write " << veldrix::platform::path_to_utf8(output)
                  << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: asset_embedder <page folder> <output .cpp> <function>\n";
        return 2;
    }
    return run(veldrix::platform::path_from_utf8(argv[1]),
               veldrix::platform::path_from_utf8(argv[2]), argv[3]);
}
