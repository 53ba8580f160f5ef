#include <windows.h>

#include <bcrypt.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "common/uuid.h"

namespace veldrix {

void random_bytes(std::span<std::uint8_t> out) {
    constexpr std::size_t kMaxChunk = 0x10000000;  // BCryptGenRandom takes a 32-bit length
    for (std::size_t filled = 0; filled < out.size();) {
        const std::size_t chunk = std::min(out.size() - filled, kMaxChunk);
        const NTSTATUS status =
            BCryptGenRandom(nullptr, out.data() + filled, static_cast<ULONG>(chunk),
                            BCRYPT_USE_SYSTEM_PREFERRED_RNG);
        if (!BCRYPT_SUCCESS(status)) {
            std::fputs("veldrix: the system's random source failed\n", stderr);
            std::abort();
        }
        filled += chunk;
    }
}

}  // namespace veldrix
