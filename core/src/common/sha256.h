#pragma once
// SHA-256 (OpenSSL's libcrypto on Linux, BCrypt on Windows).

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace veldrix {

using Sha256Digest = std::array<std::uint8_t, 32>;

// SHA-256 over bytes that come piece by piece, so that nothing needs them all at once.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void add(std::string_view bytes);
    // Ends the computation; nothing may be added afterwards.
    Sha256Digest finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

Sha256Digest sha256(std::string_view bytes);
std::string sha256_hex(std::string_view bytes);  // 64 lower-case hexadecimal digits
std::string hex_of(const Sha256Digest& digest);  // the same digits for a finished digest

}  // namespace veldrix
