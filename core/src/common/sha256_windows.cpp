#include <windows.h>

#include <bcrypt.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "common/sha256.h"

namespace veldrix {
namespace {

[[noreturn]] void unavailable() {
    // Only a broken system gets here; no caller could go on without the digest.
    std::fputs("veldrix: SHA-256 is not available\n", stderr);
    std::abort();
}

void check(NTSTATUS status) {
    if (!BCRYPT_SUCCESS(status)) {
        unavailable();
    }
}

}  // namespace

std::array<std::uint8_t, 32> sha256(std::string_view bytes) {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    check(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0));
    BCRYPT_HASH_HANDLE hash = nullptr;
    check(BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0));
    constexpr std::size_t kMaxChunk = 0x10000000;  // BCryptHashData takes a 32-bit length
    for (std::size_t done = 0; done < bytes.size();) {
        const std::size_t chunk = std::min(bytes.size() - done, kMaxChunk);
        auto* data = reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data() + done));
        check(BCryptHashData(hash, data, static_cast<ULONG>(chunk), 0));
        done += chunk;
    }
    std::array<std::uint8_t, 32> digest{};
    check(BCryptFinishHash(hash, digest.data(), static_cast<ULONG>(digest.size()), 0));
    BCryptDestroyHash(hash);
    BCryptCloseAlgorithmProvider(algorithm, 0);
    return digest;
}

}  // namespace veldrix
