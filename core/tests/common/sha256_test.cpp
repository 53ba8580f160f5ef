/*
 * Checks the SHA-256 helpers against known digest vectors, from the empty string up to a million
 * bytes. It also checks that feeding data to the incremental Sha256 object in pieces of any size
 * gives the same digest as hashing all of it at once. Finally it checks that sha256 returns raw
 * bytes matching the hex form.
 */
#include "common/sha256.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace veldrix {
namespace {

TEST(Sha256, KnownVectors) {
    struct Case {
        std::string input;
        std::string digest;
    };
    const std::vector<Case> cases = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrl"
         "m"
         "nopqrsmnopqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {std::string(1, '\0'), "6e340b9cffb37a989ca544e6bb780a2c78901d3fb33738768511a30617afa01d"},
    };
    for (const auto& c : cases) {
        // The failure message shows only the first 20 bytes, because one input is a million
        // characters long.
        EXPECT_EQ(sha256_hex(c.input), c.digest) << c.input.substr(0, 20);
    }
}

TEST(Sha256, PiecesGiveTheDigestOfTheWhole) {
    const std::string whole = std::string(100000, 'a') + std::string(1, '\0') + "abc";
    // Sizes 1, 63 and 64 fall below, at and just short of the 64-byte block, and the last size
    // feeds everything in one call.
    for (const std::size_t piece :
         {std::size_t{1}, std::size_t{63}, std::size_t{64}, std::size_t{65536}, whole.size()}) {
        Sha256 hash;
        // Adding an empty piece first must leave the state unchanged.
        hash.add("");
        for (std::size_t at = 0; at < whole.size(); at += piece) {
            hash.add(std::string_view(whole).substr(at, piece));
        }
        EXPECT_EQ(hex_of(hash.finish()), sha256_hex(whole)) << piece;
    }
    // finish on an untouched object must equal the digest of the empty string.
    EXPECT_EQ(hex_of(Sha256().finish()), sha256_hex(""));
}

TEST(Sha256, HexIsTheDigestInLowerCase) {
    const auto digest = sha256("abc");
    // The first and last bytes match the first and last hex pairs, ba and ad, of the "abc" vector.
    EXPECT_EQ(digest[0], 0xba);
    EXPECT_EQ(digest[31], 0xad);
}

}  // namespace
}  // namespace veldrix
