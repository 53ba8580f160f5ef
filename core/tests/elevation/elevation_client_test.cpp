/*
 * Tests the application side of running a DNS change through an elevated helper. It covers
 * building a request with a fresh result path and nonce, and writing that request to disk along
 * with the SHA-256 digest of its bytes. It also covers run_elevated, which starts the helper with
 * a command line and then reads the result file and removes the files. The ApplicationSide fixture
 * swaps the real launch for HelperLauncher lambdas that record each call, may write a result file,
 * and return either an exit code or an error, so each test drives one outcome. Each test then
 * checks the scratch folder to see which files remain.
 */
#include "elevation/elevation_client.h"

#include <gtest/gtest.h>

#include <string>

#include "common/sha256.h"
#include "common/uuid.h"
#include "elevation/helper_command_line.h"
#include "fake_dns_backend.h"
#include "scratch_folder.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace veldrix::elevation {
namespace {

namespace fs = std::filesystem;
using dns::DnsError;

// Both calls get the same arguments, yet the result path and nonce must differ, so each run gets
// its own result file and token.
TEST(BuildRequest, NamesAFreshResultFileInTheFolderAndAFreshNonce) {
    const fs::path folder = platform::path_from_utf8("/data/Veldrix");
    const auto snapshot = dns::AdapterDns{"{g}", "Ethernet", "1.1.1.1"};
    const auto first =
        build_elevation_request(folder, ElevationOp::Restore, {"10.0.0.1"}, snapshot);
    const auto second =
        build_elevation_request(folder, ElevationOp::Restore, {"10.0.0.1"}, snapshot);

    EXPECT_EQ(first.op, ElevationOp::Restore);
    EXPECT_EQ(first.servers, std::vector<std::string>{"10.0.0.1"});
    EXPECT_EQ(first.snapshot, snapshot);
    EXPECT_EQ(first.result_path.parent_path(), folder);
    const std::string name = platform::path_to_utf8(first.result_path.filename());
    // 48 characters is 7 for "result-", 36 for a hyphenated UUID and 5 for ".json", which gives
    // the substr offsets 7 and 43 used below.
    ASSERT_EQ(name.size(), 48u);
    EXPECT_EQ(name.substr(0, 7), "result-");
    EXPECT_TRUE(is_uuid_v4(name.substr(7, 36))) << name;
    EXPECT_EQ(name.substr(43), ".json");
    EXPECT_TRUE(is_uuid_v4(first.nonce));

    EXPECT_NE(first.result_path, second.result_path);
    EXPECT_NE(first.nonce, second.nonce);
}

class ApplicationSide : public testing::ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        // The folder name is non-ASCII, so paths must pass through the UTF-8 conversions into the
        // request file and command line unchanged.
        folder_ = at("داده ها");
        request_path_ = folder_ / "op-16fd2706-8baf-433b-82eb-8c7fada847da.json";
        // SetUp does not create the folder, which lets the write test see write_elevation_request
        // create it.
        request_ = build_elevation_request(folder_, ElevationOp::Apply, {"10.0.0.1"}, std::nullopt);
    }

    // Writes the request and runs the helper through the given launcher.
    Result<ElevationResult, DnsError> run(const HelperLauncher& launcher) {
        // value() ends the test if writing fails, so every run starts with the request file on
        // disk and its digest in hand.
        const std::string digest = write_elevation_request(request_path_, request_).value();
        return run_elevated(executable_, request_path_, request_, digest, launcher);
    }

    // A launcher that stands for a helper: it writes `result` (when given) and exits with `code`.
    HelperLauncher helper_that(std::optional<std::string> result, std::uint32_t code) {
        // The lambda captures this, so it must not outlive the fixture; result and code are
        // captured by value.
        return [this, result, code](const fs::path& executable, const std::string& parameters) {
            launched_.push_back({executable, parameters});
            if (result) {
                // The result goes to the path the application built, not to a path read back from
                // the request file.
                write_bytes(request_.result_path, *result);
            }
            return Result<std::uint32_t, DnsError>(code);
        };
    }

    struct Launch {
        fs::path executable;
        std::string parameters;
    };
    fs::path folder_;
    fs::path request_path_;
    ElevationRequest request_;
    const fs::path executable_ = platform::path_from_utf8("/opt/veldrix/veldrix");
    std::vector<Launch> launched_;
};

TEST_F(ApplicationSide, WriteCreatesTheFolderAndGivesTheDigestOfTheBytes) {
    const auto digest = write_elevation_request(request_path_, request_);
    ASSERT_TRUE(digest) << digest.error().message;
    const std::string bytes = read_bytes(request_path_);
    EXPECT_EQ(bytes, request_file_text(request_).value());
    EXPECT_EQ(*digest, sha256_hex(bytes));
#ifndef _WIN32
    // On POSIX the folder created for the request must be owner-only, so the permission bits after
    // masking with 0777 must equal 0700.
    struct stat info {};
    ASSERT_EQ(::stat(folder_.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
#endif
}

TEST_F(ApplicationSide, WriteReplacesAnOlderFile) {
    fs::create_directories(folder_);
    write_bytes(request_path_, std::string(500, 'x'));
    ASSERT_TRUE(write_elevation_request(request_path_, request_));
    EXPECT_EQ(read_bytes(request_path_), request_file_text(request_).value());
}

TEST_F(ApplicationSide, WriteFailuresAreInternalErrors) {
    // A regular file stands where a parent folder is needed, so creating the folders fails; both
    // this failure and the occupied path must come back as Internal errors.
    write_bytes(at("file"), "x");
    const auto blocked = write_elevation_request(at("file") / "op.json", request_);
    ASSERT_FALSE(blocked);
    EXPECT_EQ(blocked.error().kind, DnsError::Kind::Internal);
    EXPECT_FALSE(blocked.error().message.empty());

    fs::create_directories(request_path_);  // a folder where the file should go
    const auto occupied = write_elevation_request(request_path_, request_);
    ASSERT_FALSE(occupied);
    EXPECT_EQ(occupied.error().kind, DnsError::Kind::Internal);
}

TEST_F(ApplicationSide, StartsTheHelperWithItsCommandLineAndRemovesBothFiles) {
    const auto result =
        run(helper_that(R"({"ok":true,"error":null,"snapshot":["{g}","Ethernet",null]})", 0));
    EXPECT_EQ(result.value(), (ElevationResult{true, std::nullopt,
                                               dns::AdapterDns{"{g}", "Ethernet", std::nullopt}}));
    ASSERT_EQ(launched_.size(), 1u);
    EXPECT_EQ(launched_[0].executable, executable_);
    // The helper's parameters arrive as one string, split here by Windows argument rules into the
    // flag, the request path, the nonce and the digest of the exact request text.
    EXPECT_EQ(split_windows_arguments(launched_[0].parameters),
              (std::vector<std::string>{"--apply-dns", platform::path_to_utf8(request_path_),
                                        "--nonce", request_.nonce, "--sha256",
                                        sha256_hex(request_file_text(request_).value())}));
    // After a successful run, neither the request file nor the result file is left in the folder.
    EXPECT_TRUE(names_in(folder_).empty());
}

TEST_F(ApplicationSide, AFailedOperationIsAResultNotAnError) {
    // A helper that reports ok false and exits with 1 still yields a value carrying its error
    // text, and both files are removed.
    EXPECT_EQ(run(helper_that(R"({"ok":false,"error":"e","snapshot":null})", 1)).value(),
              (ElevationResult{false, "e", std::nullopt}));
    EXPECT_TRUE(names_in(folder_).empty());
}

TEST_F(ApplicationSide, NoResultReadsAsAFailure) {
    // A missing result with a nonzero or zero exit code, and a cut-off JSON result, all map to the
    // same fixed failure message, and each run still removes both files.
    for (const auto& [result, code] : std::vector<std::pair<std::optional<std::string>, int>>{
             {std::nullopt, 2}, {std::nullopt, 0}, {"{\"ok\":tru", 0}}) {
        EXPECT_EQ(run(helper_that(result, code)).value(),
                  (ElevationResult{false, "نتیجه helper خوانده نشد", std::nullopt}));
        EXPECT_TRUE(names_in(folder_).empty());
    }
}

TEST_F(ApplicationSide, AnOkResultWithAnotherExitCodeIsAFailure) {
    // An ok result counts only with exit code 0; exit 3 turns it into a failure whose message
    // includes the number 3.
    EXPECT_EQ(run(helper_that(R"({"ok":true})", 3)).value(),
              (ElevationResult{false, "helper با کد 3 خارج شد", std::nullopt}));
}

TEST_F(ApplicationSide, TheResultIsReadWhereTheApplicationPutIt) {
    // Whatever the request file says by the time the helper has run, the result comes from the
    // path built before the helper was started.
    const fs::path planted = at("planted.json");
    write_bytes(planted, R"({"ok":true,"error":null,"snapshot":["{evil}","E","6.6.6.6"]})");
    // The launcher points the request file at planted.json and writes a minimal result at the
    // original path; the result must come from the original path, and planted.json is left
    // untouched.
    auto launcher = [&](const fs::path&, const std::string&) {
        auto rewritten = request_;
        rewritten.result_path = planted;
        write_bytes(request_path_, request_file_text(rewritten).value());
        write_bytes(request_.result_path, R"({"ok":true})");
        return Result<std::uint32_t, DnsError>(0u);
    };
    EXPECT_EQ(run(launcher).value(), (ElevationResult{true, std::nullopt, std::nullopt}));
    EXPECT_TRUE(fs::exists(planted));
}

TEST_F(ApplicationSide, ADeclinedPromptLeavesTheRequestFile) {
    // A launcher error of access_denied passes through as the error, and only the request file
    // remains in the folder.
    auto declined = [](const fs::path&, const std::string&) {
        return Result<std::uint32_t, DnsError>(fail(DnsError::access_denied()));
    };
    EXPECT_EQ(run(declined).error(), DnsError::access_denied());
    EXPECT_EQ(names_in(folder_), std::vector<std::string>{request_path_.filename().string()});
}

TEST_F(ApplicationSide, ExitCode1223IsADeclinedPromptAndLeavesBothFiles) {
    // Exit code kErrorCancelled is reported as access_denied even though a result file was
    // written, and neither file is removed.
    EXPECT_EQ(run(helper_that(R"({"ok":true})", kErrorCancelled)).error(),
              DnsError::access_denied());
    EXPECT_TRUE(fs::exists(request_path_));
    EXPECT_TRUE(fs::exists(request_.result_path));
}

TEST_F(ApplicationSide, ALaunchFailurePassesThroughAndLeavesTheRequestFile) {
    // Any other launcher error, here a win32 error with code 2, reaches the caller unchanged.
    const DnsError failure = DnsError::win32("اجرای helper با دسترسی ادمین ناموفق بود", 2);
    auto broken = [&](const fs::path&, const std::string&) {
        return Result<std::uint32_t, DnsError>(fail(failure));
    };
    EXPECT_EQ(run(broken).error(), failure);
    EXPECT_TRUE(fs::exists(request_path_));
}

}  // namespace
}  // namespace veldrix::elevation
