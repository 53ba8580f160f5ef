/*
 * Tests reading and creating the small files exchanged with the elevated helper, inside a scratch
 * folder that the fixture provides through at(), root(), write_bytes, read_bytes and names_in.
 * Reading accepts only regular files of at most kMaxExchangeFileBytes bytes. Creating claims a new
 * file at once, refuses one that already exists, and refuses to go through a symbolic link,
 * whether the link is the file or its folder.
 */
#include "elevation/exchange_files.h"

#include <gtest/gtest.h>

#include <string>
#include <system_error>

#include "scratch_folder.h"

namespace veldrix::elevation {
namespace {

namespace fs = std::filesystem;

using ExchangeFiles = testing::ScratchFolder;

#ifdef _WIN32
// A device opens like a file but is not a regular file, so read_exchange_file has to refuse it by
// its type.
const fs::path kDevice = L"\\\\.\\NUL";
#else
const fs::path kDevice = "/dev/null";
#endif

TEST_F(ExchangeFiles, ReadsOnlySmallRegularFiles) {
    write_bytes(at("request.json"), "{}");
    EXPECT_EQ(read_exchange_file(at("request.json")).value(), "{}");

    // A file of exactly kMaxExchangeFileBytes is read back whole, and the file one byte longer
    // below is refused, so the limit is inclusive.
    const std::string largest(kMaxExchangeFileBytes, ' ');
    write_bytes(at("largest.json"), largest);
    EXPECT_EQ(read_exchange_file(at("largest.json")).value(), largest);

    write_bytes(at("large.json"), largest + " ");
    EXPECT_FALSE(read_exchange_file(at("large.json")));
    EXPECT_FALSE(read_exchange_file(root()));
    EXPECT_FALSE(read_exchange_file(kDevice));
    EXPECT_FALSE(read_exchange_file(at("missing.json")));
}

// Creates the file and writes the bytes into it, as the helper does with its result.
Status<std::string> create_and_write(const fs::path& path, std::string_view bytes) {
    auto file = create_exchange_file(path);
    if (!file) {
        return fail(std::move(file).error());
    }
    return std::move(*file).write(bytes);
}

TEST_F(ExchangeFiles, CreatesOnlyANewFile) {
    auto file = create_exchange_file(at("result.json"));
    ASSERT_TRUE(file);
    // Claimed at once: nothing else can be created there before the bytes are known.
    EXPECT_FALSE(create_exchange_file(at("result.json")));
    ASSERT_TRUE(std::move(*file).write("{\"ok\":true}"));
    EXPECT_EQ(read_bytes(at("result.json")), "{\"ok\":true}");

    // The file from the first claim is still there, so this second claim must fail and leave the
    // earlier bytes untouched.
    const auto again = create_and_write(at("result.json"), "{\"ok\":false}");
    ASSERT_FALSE(again);
    // The system's text without the path, which names the user's profile.
    EXPECT_FALSE(again.error().empty());
    EXPECT_EQ(again.error().find("result.json"), std::string::npos) << again.error();
#ifndef _WIN32
    // On POSIX the error is the system's plain text for an existing file, with nothing added.
    EXPECT_EQ(again.error(), "File exists");
#endif
    EXPECT_EQ(read_bytes(at("result.json")), "{\"ok\":true}");

    // Creation does not make a missing parent folder along the way.
    EXPECT_FALSE(create_exchange_file(at("missing") / "result.json"));
    EXPECT_FALSE(fs::exists(at("missing")));
}

TEST_F(ExchangeFiles, NeverCreatesThroughALink) {
    fs::create_directory(at("outside"));
    std::error_code linked;
    // The link points at a file that does not exist yet in outside. Following the link would
    // create target.json there, and the empty listing below shows that it did not.
    fs::create_symlink(at("outside") / "target.json", at("result.json"), linked);
    if (linked) {
        GTEST_SKIP() << "no symbolic links here: " << linked.message();
    }
    EXPECT_FALSE(create_and_write(at("result.json"), "{}"));
    EXPECT_TRUE(names_in(at("outside")).empty());
}

TEST_F(ExchangeFiles, NeverCreatesInAFolderThatIsALink) {
    fs::create_directory(at("outside"));
    std::error_code linked;
    // This time the folder is the link, so the file name itself is plain but its folder resolves
    // outside.
    fs::create_directory_symlink(at("outside"), at("link"), linked);
    if (linked) {
        GTEST_SKIP() << "no symbolic links here: " << linked.message();
    }
    EXPECT_FALSE(create_and_write(at("link") / "result.json", "{}"));
    EXPECT_TRUE(names_in(at("outside")).empty());
}

}  // namespace
}  // namespace veldrix::elevation
