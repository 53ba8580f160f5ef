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

struct Sha256::State {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;

    ~State() {
        if (hash) {
            BCryptDestroyHash(hash);
        }
        if (algorithm) {
            BCryptCloseAlgorithmProvider(algorithm, 0);
        }
    }
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
    check(BCryptOpenAlgorithmProvider(&state_->algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0));
    check(BCryptCreateHash(state_->algorithm, &state_->hash, nullptr, 0, nullptr, 0, 0));
}

Sha256::~Sha256() = default;

void Sha256::add(std::string_view bytes) {
    constexpr std::size_t kMaxChunk = 0x10000000;  // BCryptHashData takes a 32-bit length
    for (std::size_t done = 0; done < bytes.size();) {
        const std::size_t chunk = std::min(bytes.size() - done, kMaxChunk);
        auto* data = reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data() + done));
        check(BCryptHashData(state_->hash, data, static_cast<ULONG>(chunk), 0));
        done += chunk;
    }
}

Sha256Digest Sha256::finish() {
    Sha256Digest digest{};
    check(BCryptFinishHash(state_->hash, digest.data(), static_cast<ULONG>(digest.size()), 0));
    return digest;
}

}  // namespace veldrix
