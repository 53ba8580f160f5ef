// A Windows program that ends badly on request, so the Windows lane proves that its Wine wrapper
// fails a test whose program crashed, whatever exit code Wine passes on.
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

int main(int argc, char** argv) {
    std::puts("wine_probe: started");
    std::fflush(stdout);
    const std::string_view mode = argc > 1 ? argv[1] : "";
    if (mode == "page-fault") {
        volatile int* nowhere = nullptr;
        *nowhere = 1;
    } else if (mode == "abort") {
        std::abort();
    } else if (mode == "uncaught-exception") {
        throw std::runtime_error("wine_probe: uncaught");
    } else if (mode == "crash-line-exit-0") {
        // What Wine prints for a crash after which the process still ends with 0.
        std::fputs("wine: Unhandled page fault on read access to 0000000000000000\n", stderr);
    }
    return 0;
}
