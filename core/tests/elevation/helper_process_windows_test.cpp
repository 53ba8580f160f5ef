// The real helper process (veldrix-helper-test-host.exe, the program's helper role) started with
// ShellExecuteExW "runas", under Wine. Wine lacks the DNS settings functions, so an apply ends in
// their missing-function error: the request, command line, result file and exit code still make
// the whole round trip.

#include <gtest/gtest.h>

#include <string>

#include "common/sha256.h"
#include "dns/windows_dns_backend.h"
#include "elevation/dns_helper.h"
#include "elevation/elevation_client.h"
#include "elevation/helper_command_line.h"
#include "elevation/helper_run_lock.h"
#include "scratch_folder.h"

namespace veldrix::elevation {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kServiceServers{"10.0.0.1", "10.0.0.2"};
constexpr std::uint32_t kNotAHelperRun = 100;
// What a helper run leaves in the data folder.
const std::vector<std::string> kOnlyTheLock{kHelperLockFileName};

class HelperProcess : public testing::ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        data_ = at("داده ها Veldrix");  // blanks and Persian letters on the command line
        request_path_ = data_ / L"op-16fd2706-8baf-433b-82eb-8c7fada847da.json";
        host_ =
            platform::current_executable().value().parent_path() / L"veldrix-helper-test-host.exe";
    }

    ElevationResult run(const ElevationRequest& request, const std::string& digest) {
        auto recording = [this](const fs::path& executable, const std::string& parameters) {
            auto code = system_helper_launcher()(executable, parameters);
            exit_code_ = code ? std::optional<std::uint32_t>(*code) : std::nullopt;
            return code;
        };
        return run_elevated(host_, request_path_, request, digest, recording).value();
    }
    std::string write(const ElevationRequest& request) {
        return write_elevation_request(request_path_, request).value();
    }

    fs::path data_;
    fs::path request_path_;
    fs::path host_;
    std::optional<std::uint32_t> exit_code_;
};

TEST_F(HelperProcess, ApplyRoundTripEndsInTheAdaptersOwnError) {
    if (dns::system_dns_api().set_interface_dns_settings != nullptr) {
        GTEST_SKIP() << "this system could really change its DNS settings";
    }
    // What the helper meets: no route, or the missing settings functions.
    auto adapter = dns::WindowsDnsBackend().active_adapter();
    const std::string expected =
        adapter ? "خطای ویندوز (127): Win32 error 127" : dns::display_text(adapter.error());

    // The request names the active adapter, as the application recorded it.
    const dns::AdapterDns named =
        adapter ? *adapter
                : dns::AdapterDns{"{6B29FC40-CA47-1067-B31D-00DD010662DA}", "E", std::nullopt};

    // An empty entry (a plan with one resolver) gets as far as the adapter too.
    for (const auto& servers : {kServiceServers, std::vector<std::string>{"10.0.0.1", ""}}) {
        const auto request = build_elevation_request(data_, ElevationOp::Apply, servers, named);
        EXPECT_EQ(run(request, write(request)), (ElevationResult{false, expected, std::nullopt}));
        EXPECT_EQ(exit_code_, 1u);
        EXPECT_EQ(names_in(data_), kOnlyTheLock);
    }
}

TEST_F(HelperProcess, RestoreOfASnapshotWhoseGuidDoesNotParseFailsWithTheParsersText) {
    const auto request = build_elevation_request(
        data_, ElevationOp::Restore, {}, dns::AdapterDns{"{not-a-guid}", "E", std::nullopt});
    EXPECT_EQ(run(request, write(request)),
              (ElevationResult{false, "خطای داخلی: GUID نامعتبر: {not-a-guid}", std::nullopt}));
    EXPECT_EQ(exit_code_, 1u);
}

TEST_F(HelperProcess, RestoreOfALongSnapshotGetsAsFarAsTheAdapter) {
    if (dns::system_dns_api().set_interface_dns_settings != nullptr) {
        GTEST_SKIP() << "this system could really change its DNS settings";
    }
    std::string twenty;
    for (int i = 1; i <= 20; ++i) {
        twenty += (i == 1 ? "192.168.1." : ",192.168.1.") + std::to_string(i);
    }
    const auto request = build_elevation_request(
        data_, ElevationOp::Restore, {},
        dns::AdapterDns{"{6B29FC40-CA47-1067-B31D-00DD010662DA}", "E", twenty});
    EXPECT_EQ(run(request, write(request)),
              (ElevationResult{false, "خطای ویندوز (127): Win32 error 127", std::nullopt}));
    EXPECT_EQ(exit_code_, 1u);
}

TEST_F(HelperProcess, RestoreWithoutSnapshotComesBackAsAResult) {
    const auto request = build_elevation_request(data_, ElevationOp::Restore, {}, {});
    EXPECT_EQ(run(request, write(request)),
              (ElevationResult{false, "snapshot برای بازگردانی موجود نیست", std::nullopt}));
    EXPECT_EQ(exit_code_, 1u);
    EXPECT_EQ(names_in(data_), kOnlyTheLock);
}

TEST_F(HelperProcess, ARequestEditedAfterItWasWrittenIsRefused) {
    const auto request = build_elevation_request(data_, ElevationOp::Restore, {}, {});
    const std::string digest = write(request);
    auto edited = request;
    edited.snapshot = dns::AdapterDns{"{6B29FC40-CA47-1067-B31D-00DD010662DA}", "E", "6.6.6.6"};
    write_bytes(request_path_, request_file_text(edited).value());

    EXPECT_EQ(run(request, digest),
              (ElevationResult{false, "نتیجه helper خوانده نشد", std::nullopt}));
    EXPECT_EQ(exit_code_, 2u);
}

// Elevated, the helper makes nothing beside a file that the program would not have written as a
// request, not even its lock.
TEST_F(HelperProcess, ARequestNamedOtherwiseIsRefusedWithNothingMade) {
    const auto request = build_elevation_request(data_, ElevationOp::Restore, {}, {});
    const std::string digest = write(request);
    fs::rename(request_path_, data_ / L"request.json");
    const std::string parameters =
        helper_parameters(ElevationOp::Restore, data_ / L"request.json", request.nonce, digest);
    EXPECT_EQ(system_helper_launcher()(host_, parameters).value(), 2u);
    EXPECT_EQ(names_in(data_), std::vector<std::string>{"request.json"});
}

TEST_F(HelperProcess, ACommandLineWithoutTheDigestIsNoHelperRun) {
    const auto request = build_elevation_request(data_, ElevationOp::Restore, {}, {});
    (void)write(request);
    const std::string parameters = "--restore-dns " +
                                   quote_windows_argument(platform::path_to_utf8(request_path_)) +
                                   " --nonce " + quote_windows_argument(request.nonce);
    EXPECT_EQ(system_helper_launcher()(host_, parameters).value(), kNotAHelperRun);
}

}  // namespace
}  // namespace veldrix::elevation
