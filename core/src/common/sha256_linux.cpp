#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>

#include "common/sha256.h"

namespace veldrix {

std::array<std::uint8_t, 32> sha256(std::string_view bytes) {
    std::array<std::uint8_t, 32> digest{};
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) !=
            1 ||
        length != digest.size()) {
        // Only a broken libcrypto gets here; no caller could go on without the digest.
        std::fputs("veldrix: SHA-256 is not available\n", stderr);
        std::abort();
    }
    return digest;
}

}  // namespace veldrix
