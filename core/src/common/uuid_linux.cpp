#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "common/uuid.h"

namespace veldrix {

void random_bytes(std::span<std::uint8_t> out) {
    std::size_t filled = 0;
    while (filled < out.size()) {
        const ssize_t got = getrandom(out.data() + filled, out.size() - filled, 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            std::fputs("veldrix: the system's random source failed\n", stderr);
            std::abort();
        }
        filled += static_cast<std::size_t>(got);
    }
}

}  // namespace veldrix
