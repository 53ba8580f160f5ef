#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>

#include "common/sha256.h"

namespace veldrix {
namespace {

[[noreturn]] void unavailable() {
    // Only a broken libcrypto gets here; no caller could go on without the digest.
    std::fputs("veldrix: SHA-256 is not available\n", stderr);
    std::abort();
}

void check(int result) {
    if (result != 1) {
        unavailable();
    }
}

}  // namespace

struct Sha256::State {
    struct ContextDeleter {
        void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
    };
    std::unique_ptr<EVP_MD_CTX, ContextDeleter> context{EVP_MD_CTX_new()};
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
    if (!state_->context) {
        unavailable();
    }
    check(EVP_DigestInit_ex(state_->context.get(), EVP_sha256(), nullptr));
}

Sha256::~Sha256() = default;

void Sha256::add(std::string_view bytes) {
    check(EVP_DigestUpdate(state_->context.get(), bytes.data(), bytes.size()));
}

Sha256Digest Sha256::finish() {
    Sha256Digest digest{};
    unsigned int length = 0;
    check(EVP_DigestFinal_ex(state_->context.get(), digest.data(), &length));
    if (length != digest.size()) {
        unavailable();
    }
    return digest;
}

}  // namespace veldrix
