/*
 * Tests the elevated DNS helper. `perform_elevation_request` applies or restores DNS on a
 * `FakeDnsBackend` from an `ElevationRequest`. `run_dns_helper` wraps that call around a request
 * file written by `write_elevation_request`. Before acting it checks the request path, its SHA-256
 * digest, its nonce and the result path; it holds the helper run lock in the request's folder
 * while it acts, and it writes a compact JSON result beside the request. It exits with
 * `kHelperSucceeded`, with `kHelperFailed` when the operation or its report fails, or with
 * `kHelperRefused` when the request fails its checks, in which case the adapter is never touched
 * and no result is written.
 */
#include "elevation/dns_helper.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>

#include "lock_waiters.h"
#endif

#include "case_name.h"
#include "common/sha256.h"
#include "elevation/elevation_client.h"
#include "elevation/helper_run_lock.h"
#include "elevation/request_check.h"
#include "fake_dns_backend.h"
#include "scratch_folder.h"

namespace veldrix::elevation {
namespace {

namespace fs = std::filesystem;
using dns::AdapterDns;
using dns::DnsError;
using dns::FakeDnsBackend;
using SetCall = FakeDnsBackend::SetCall;

// Every fake backend here starts with kGuid; kWifiGuid is added only where a second, active
// adapter is needed.
const std::string kGuid = "{6B29FC40-CA47-1067-B31D-00DD010662DA}";
const std::string kWifiGuid = "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}";
const AdapterDns kEthernet{kGuid, "اترنت", std::nullopt};
// Applies ask for these two servers unless a test builds its own request.
const std::vector<std::string> kServiceServers{"10.0.0.1", "10.0.0.2"};

ElevationRequest request_of(ElevationOp op, std::vector<std::string> servers,
                            std::optional<AdapterDns> snapshot) {
    return build_elevation_request(fs::current_path(), op, std::move(servers), std::move(snapshot));
}

TEST(PerformRequest, RestorePutsTheSnapshotBack) {
    // The adapter holds the service's servers; restore must set exactly the snapshot's list and
    // return no snapshot.
    FakeDnsBackend backend(kEthernet, "10.0.0.1,10.0.0.2");
    const auto result =
        perform_elevation_request(request_of(ElevationOp::Restore, kServiceServers,
                                             AdapterDns{kGuid, "اترنت", "192.168.1.1"}),
                                  backend);
    EXPECT_EQ(result, (ElevationResult{true, std::nullopt, std::nullopt}));
    EXPECT_EQ(backend.set_calls, (std::vector<SetCall>{{kGuid, "192.168.1.1"}}));
}

TEST(PerformRequest, RestoreOfAnAutomaticSnapshotSetsAutomaticDns) {
    FakeDnsBackend backend(kEthernet, "10.0.0.1");
    EXPECT_TRUE(
        perform_elevation_request(request_of(ElevationOp::Restore, {}, kEthernet), backend).ok);
    // A snapshot without name servers is restored by setting nullopt, meaning automatic DNS.
    EXPECT_EQ(backend.set_calls, (std::vector<SetCall>{{kGuid, std::nullopt}}));
}

TEST(PerformRequest, RestoreOfAnAdapterThatIsGoneCountsAsSuccess) {
    FakeDnsBackend backend;  // no adapters: set_dns fails with ERROR_NOT_FOUND
    // Restoring onto an adapter that no longer exists is reported as success after the one set
    // attempt.
    EXPECT_EQ(perform_elevation_request(request_of(ElevationOp::Restore, {}, kEthernet), backend),
              (ElevationResult{true, std::nullopt, std::nullopt}));
    ASSERT_EQ(backend.set_calls.size(), 1u);
}

TEST(PerformRequest, RestoreFailureCarriesItsText) {
    FakeDnsBackend backend(kEthernet, "10.0.0.1");
    backend.set_dns_outcomes = {DnsError::win32_code(5)};
    EXPECT_EQ(perform_elevation_request(request_of(ElevationOp::Restore, {}, kEthernet), backend),
              (ElevationResult{false, "خطای ویندوز (5): Win32 error 5", std::nullopt}));
}

TEST(PerformRequest, RestoreWithoutSnapshotFailsWithoutTouchingTheAdapter) {
    FakeDnsBackend backend(kEthernet, "10.0.0.1");
    EXPECT_EQ(
        perform_elevation_request(request_of(ElevationOp::Restore, kServiceServers, {}), backend),
        (ElevationResult{false, "snapshot برای بازگردانی موجود نیست", std::nullopt}));
    // calls records every backend call, so an empty list shows that not even the active adapter
    // was read.
    EXPECT_TRUE(backend.calls.empty());
}

TEST(PerformRequest, ApplyReportsTheSettingItFoundOnTheAdapterItWasFor) {
    // The application recorded the setting before the prompt; the user changed it meanwhile.
    FakeDnsBackend backend(kEthernet, "192.168.1.1");
    // The request's snapshot only names the adapter; the result reports the list and friendly name
    // read from the adapter just before the change, which a later restore puts back.
    EXPECT_EQ(perform_elevation_request(request_of(ElevationOp::Apply, kServiceServers,
                                                   AdapterDns{kGuid, "E", "9.9.9.9"}),
                                        backend),
              (ElevationResult{true, std::nullopt, AdapterDns{kGuid, "اترنت", "192.168.1.1"}}));
    EXPECT_EQ(backend.lists[kGuid], "10.0.0.1,10.0.0.2");
}

TEST(PerformRequest, ApplyChangesNothingWhenItsAdapterIsNotTheActiveOne) {
    FakeDnsBackend backend(kEthernet, "192.168.1.1");
    backend.add_adapter(kWifiGuid, "وای‌فای", "10.0.0.1");
    backend.active_guid = kWifiGuid;
    // The request names kGuid but kWifiGuid is active, so the apply stops with the network-changed
    // text and sets nothing.
    EXPECT_EQ(
        perform_elevation_request(request_of(ElevationOp::Apply, kServiceServers, kEthernet),
                                  backend),
        (ElevationResult{false, "شبکه در حین تغییر DNS عوض شد. دوباره تلاش کنید.", std::nullopt}));
    EXPECT_TRUE(backend.set_calls.empty());

    // Nor without a snapshot to name the adapter.
    backend.active_guid = kGuid;
    // Without a snapshot there is no adapter named, so the apply fails with kNoApplyAdapterText
    // before any set.
    EXPECT_EQ(
        perform_elevation_request(request_of(ElevationOp::Apply, kServiceServers, {}), backend),
        (ElevationResult{false, kNoApplyAdapterText, std::nullopt}));
    EXPECT_TRUE(backend.set_calls.empty());
}

TEST(PerformRequest, ApplyFailuresCarryTheirText) {
    FakeDnsBackend backend(kEthernet, "192.168.1.1");
    // An empty server list is rejected before any backend call.
    EXPECT_EQ(perform_elevation_request(request_of(ElevationOp::Apply, {}, kEthernet), backend),
              (ElevationResult{false, "خطای داخلی: سرور DNS نامعتبر است", std::nullopt}));
    EXPECT_TRUE(backend.calls.empty());

    backend.set_dns_outcomes = {DnsError::win32_code(5)};
    // A refused set leaves the old list in place and reports the Win32 text with no snapshot.
    EXPECT_EQ(perform_elevation_request(request_of(ElevationOp::Apply, kServiceServers, kEthernet),
                                        backend),
              (ElevationResult{false, "خطای ویندوز (5): Win32 error 5", std::nullopt}));
    EXPECT_EQ(backend.lists[kGuid], "192.168.1.1");

    // A backend with no adapters has no active adapter, which gives the no-connection text.
    FakeDnsBackend offline;
    EXPECT_EQ(perform_elevation_request(request_of(ElevationOp::Apply, kServiceServers, kEthernet),
                                        offline),
              (ElevationResult{false, "اتصال شبکه فعالی پیدا نشد", std::nullopt}));
}

// The helper run on request files in a scratch folder, against the in-memory adapter.
class HelperRun : public testing::ScratchFolder {
protected:
    // Writes the request as the application does and gives the command line's arguments.
    HelperArgs written(const ElevationRequest& request, ElevationOp switch_op) {
        // Request files get a name in this form; the "named otherwise" case below shows that
        // another name is refused.
        request_path_ = root() / "op-16fd2706-8baf-433b-82eb-8c7fada847da.json";
        // The digest of the bytes actually written goes on the command line, so the helper can
        // compare it with the file.
        const std::string digest = write_elevation_request(request_path_, request).value();
        return {request_path_, switch_op, request.nonce, digest};
    }
    // An apply names Ethernet, as the application recorded it before the prompt.
    ElevationRequest request(ElevationOp op, std::optional<AdapterDns> snapshot = std::nullopt) {
        if (op == ElevationOp::Apply && !snapshot) {
            snapshot = kEthernet;
        }
        return build_elevation_request(root(), op, kServiceServers, std::move(snapshot));
    }

    // The adapter starts with a fixed list, so an apply's reported snapshot is not automatic DNS.
    FakeDnsBackend backend_{kEthernet, std::string("192.168.1.1")};
    fs::path request_path_;
};

TEST_F(HelperRun, AppliesAndWritesTheCompactResult) {
    const auto apply = request(ElevationOp::Apply);
    EXPECT_EQ(run_dns_helper(written(apply, ElevationOp::Apply), backend_), kHelperSucceeded);
    EXPECT_EQ(backend_.lists[kGuid], "10.0.0.1,10.0.0.2");
    // The result is one line of JSON with no spaces: ok, error and the snapshot as found before
    // the change.
    EXPECT_EQ(read_bytes(apply.result_path),
              "{\"ok\":true,\"error\":null,\"snapshot\":{\"guid\":\"" + kGuid +
                  "\",\"friendly_name\":\"اترنت\",\"name_servers\":\"192.168.1.1\"}}");
}

TEST_F(HelperRun, HoldsTheRunLockWhileItActsAndLetsGoAtItsEnd) {
    // Asked for the active adapter right before the change, it looks at the lock.
    struct LockProbe : FakeDnsBackend {
        using FakeDnsBackend::FakeDnsBackend;
        // The helper asks for the active adapter just before it acts; trying the lock without
        // waiting at that moment and finding it held elsewhere shows the helper held it then.
        Result<AdapterDns, DnsError> active_adapter() override {
            auto taken = HelperRunLock::take(folder, HelperRunLock::Wait::No);
            held_meanwhile = !taken && taken.error().held_elsewhere;
            return FakeDnsBackend::active_adapter();
        }
        fs::path folder;
        bool held_meanwhile = false;
    } backend(kEthernet, "192.168.1.1");
    backend.folder = root();
    EXPECT_EQ(run_dns_helper(written(request(ElevationOp::Apply), ElevationOp::Apply), backend),
              kHelperSucceeded);
    EXPECT_TRUE(backend.held_meanwhile);
    // After the run the lock can be taken again, so the helper gives it up before returning.
    EXPECT_TRUE(HelperRunLock::take(root(), HelperRunLock::Wait::No));
}

#ifndef _WIN32
TEST_F(HelperRun, WaitsForTheRunLockBeforeItReadsTheRequest) {
    // A start-up holds the lock while it settles what a killed run left and removes its files.
    std::optional<HelperRunLock> start_up;
    // The test takes the lock first, as a start-up would, so the helper has to wait for it.
    start_up.emplace(HelperRunLock::take(root(), HelperRunLock::Wait::No).value());
    const auto apply = request(ElevationOp::Apply);
    const HelperArgs args = written(apply, ElevationOp::Apply);
    auto helper = std::async(std::launch::async, [&] { return run_dns_helper(args, backend_); });
    // Spins until the helper is seen waiting on the lock file, or has already returned, in which
    // case the checks below fail.
    while (!testing::someone_waits_for_lock(root() / kHelperLockFileName) &&
           helper.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        std::this_thread::yield();
    }
    // The request is removed while the helper waits: a helper that read it before waiting would go
    // on and act, while one that reads after waiting finds nothing.
    fs::remove(request_path_);
    start_up.reset();

    // The path passed its checks before the lock was awaited, so a request that vanishes
    // afterwards is a failure, not a refusal.
    EXPECT_EQ(helper.get(), kHelperFailed);
    EXPECT_TRUE(backend_.calls.empty());
    EXPECT_FALSE(fs::exists(apply.result_path));
}
#endif

TEST_F(HelperRun, ARelativeRequestPathIsRefusedBeforeAnyFileIsMade) {
    HelperArgs args = written(request(ElevationOp::Apply), ElevationOp::Apply);
    // Only the file name, which would resolve against the current folder.
    args.request_path = request_path_.filename();
    EXPECT_EQ(run_dns_helper(args, backend_), kHelperRefused);
    std::error_code ignored;
    // remove returns false when there is no such file, so this shows no lock file was made in the
    // current folder; the error code keeps remove from throwing.
    EXPECT_FALSE(fs::remove(kHelperLockFileName, ignored)) << "a lock file in the current folder";
    EXPECT_TRUE(backend_.calls.empty());
}

TEST_F(HelperRun, TheRequestFilesOperationWinsOverTheSwitch) {
    // A restore request given with the Apply switch: the operation in the file is the one that
    // runs.
    const auto restore = request(ElevationOp::Restore, kEthernet);
    EXPECT_EQ(run_dns_helper(written(restore, ElevationOp::Apply), backend_), kHelperSucceeded);
    EXPECT_EQ(backend_.set_calls, (std::vector<SetCall>{{kGuid, std::nullopt}}));
    EXPECT_EQ(read_elevation_result(restore.result_path),
              (ElevationResult{true, std::nullopt, std::nullopt}));
}

TEST_F(HelperRun, AFailedOperationIsReportedWithExitCodeOne) {
    const auto restore = request(ElevationOp::Restore);  // no snapshot
    EXPECT_EQ(run_dns_helper(written(restore, ElevationOp::Restore), backend_), kHelperFailed);
    EXPECT_EQ(read_elevation_result(restore.result_path),
              (ElevationResult{false, "snapshot برای بازگردانی موجود نیست", std::nullopt}));
}

TEST_F(HelperRun, AnApplyWithoutServersFailsInTheApply) {
    const auto apply = build_elevation_request(root(), ElevationOp::Apply, {}, kEthernet);
    EXPECT_EQ(run_dns_helper(written(apply, ElevationOp::Apply), backend_), kHelperFailed);
    EXPECT_EQ(read_elevation_result(apply.result_path),
              (ElevationResult{false, "خطای داخلی: سرور DNS نامعتبر است", std::nullopt}));
    EXPECT_TRUE(backend_.calls.empty());
}

TEST_F(HelperRun, AppliesTheServersThatAreNotBlank) {
    const auto apply =
        build_elevation_request(root(), ElevationOp::Apply, {"", "10.0.0.1", " "}, kEthernet);
    EXPECT_EQ(run_dns_helper(written(apply, ElevationOp::Apply), backend_), kHelperSucceeded);
    EXPECT_EQ(backend_.lists[kGuid], "10.0.0.1");
}

TEST_F(HelperRun, ARequestEditedAfterItWasWrittenIsRefusedUnread) {
    const auto apply = request(ElevationOp::Apply);
    const HelperArgs args = written(apply, ElevationOp::Apply);
    std::string bytes = read_bytes(request_path_);
    // Changes one server after the digest was taken while keeping the file the same length, so
    // only the digest can catch the edit.
    bytes.replace(bytes.find("10.0.0.1"), 8, "10.6.6.6");
    write_bytes(request_path_, bytes);

    EXPECT_EQ(run_dns_helper(args, backend_), kHelperRefused);
    EXPECT_TRUE(backend_.calls.empty());
    // A refusal writes no result file.
    EXPECT_FALSE(fs::exists(apply.result_path));
}

TEST_F(HelperRun, ADigestOfOtherBytesIsRefused) {
    HelperArgs args = written(request(ElevationOp::Apply), ElevationOp::Apply);
    // A well-formed digest of different bytes is refused just like a wrong one.
    args.request_sha256 = sha256_hex("{}");
    EXPECT_EQ(run_dns_helper(args, backend_), kHelperRefused);
    EXPECT_TRUE(backend_.calls.empty());
}

TEST_F(HelperRun, ARequestThatFailsItsChecksIsRefusedWithoutResult) {
    const auto apply = request(ElevationOp::Apply);
    HelperArgs args = written(apply, ElevationOp::Apply);
    // A nonce other than the request's is refused.
    args.nonce = "0F8FAD5B-D9CB-469F-A165-70867728950E";
    EXPECT_EQ(run_dns_helper(args, backend_), kHelperRefused);

    auto elsewhere = apply;
    // A result path in a subfolder, rather than beside the request, is refused.
    elsewhere.result_path = root() / "sub" / apply.result_path.filename();
    fs::create_directory(root() / "sub");
    EXPECT_EQ(run_dns_helper(written(elsewhere, ElevationOp::Apply), backend_), kHelperRefused);

    // The application always names the adapter an apply is for.
    auto unnamed = apply;
    // An apply without a snapshot is refused here, while perform_elevation_request on its own
    // reports it as a failed apply.
    unnamed.snapshot.reset();
    EXPECT_EQ(run_dns_helper(written(unnamed, ElevationOp::Apply), backend_), kHelperRefused);

    EXPECT_TRUE(backend_.calls.empty());
    // The lock file is present because these checks come after the lock is taken, unlike the path
    // checks below; apart from it, the folder holds only the request and an empty subfolder, so no
    // result was written anywhere.
    EXPECT_EQ(
        names_in(root()),
        (std::vector<std::string>{kHelperLockFileName, request_path_.filename().string(), "sub"}));
    EXPECT_TRUE(names_in(root() / "sub").empty());
}

TEST_F(HelperRun, AnUnreadableRequestEndsWithExitCodeOne) {
    HelperArgs args = written(request(ElevationOp::Apply), ElevationOp::Apply);
    // Truncated JSON with a matching digest passes the checks but cannot be parsed, which counts
    // as a failure, not a refusal.
    write_bytes(request_path_, "{\"op\": \"apply\"");
    args.request_sha256 = sha256_hex("{\"op\": \"apply\"");
    EXPECT_EQ(run_dns_helper(args, backend_), kHelperFailed);
    EXPECT_TRUE(backend_.calls.empty());
}

// A request path that the program would not have given: the helper refuses it before it makes its
// lock, so that, elevated, it makes nothing in a folder of someone else's choosing.
struct RefusedPath {
    // Printed for the case and, through CaseName, turned into the test's name.
    const char* name;
    // From the request as the program wrote it in `folder`: the path the command line names
    // instead, or nothing where this system cannot make the case.
    std::function<std::optional<fs::path>(const fs::path& folder, const fs::path& request)> make;
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const RefusedPath& c, std::ostream* out) {
    *out << c.name;
}

// Reports failure instead of throwing, so cases can skip where links cannot be made.
bool link_made(const fs::path& target, const fs::path& at) {
    std::error_code refused;
    fs::create_symlink(target, at, refused);
    return !refused;
}

class RefusedRequestPath : public HelperRun, public ::testing::WithParamInterface<RefusedPath> {
protected:
    // Every lock file below the scratch folder, links not followed.
    std::vector<fs::path> lock_files() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::recursive_directory_iterator(root())) {
            if (entry.path().filename() == kHelperLockFileName) {
                found.push_back(entry.path());
            }
        }
        return found;
    }
};

TEST_P(RefusedRequestPath, IsRefusedWithNothingMadeAnywhere) {
    HelperArgs args = written(request(ElevationOp::Apply), ElevationOp::Apply);
    const auto path = GetParam().make(root(), args.request_path);
    // A case this system cannot make is skipped rather than counted as passed.
    if (!path) {
        GTEST_SKIP() << "cannot make " << GetParam().name << " here";
    }
    args.request_path = *path;
    EXPECT_EQ(run_dns_helper(args, backend_), kHelperRefused);
    EXPECT_TRUE(backend_.calls.empty());
    // No lock file anywhere under the scratch folder shows the path was refused before the lock
    // was made.
    EXPECT_EQ(lock_files(), std::vector<fs::path>{});
}

const RefusedPath kRefusedPaths[] = {
    RefusedPath{"named otherwise",
                [](const fs::path& folder, const fs::path& request) {
                    // The same request bytes under a name unlike the one the program writes.
                    fs::rename(request, folder / "request.json");
                    return std::optional(folder / "request.json");
                }},
    RefusedPath{"missing",
                [](const fs::path&, const fs::path& request) {
                    fs::remove(request);
                    return std::optional(request);
                }},
    RefusedPath{"a folder at the name",
                [](const fs::path&, const fs::path& request) {
                    fs::remove(request);
                    fs::create_directory(request);
                    return std::optional(request);
                }},
    RefusedPath{"a link to the request",
                [](const fs::path& folder, const fs::path& request) -> std::optional<fs::path> {
                    // The real file moves to a subfolder and a link takes its place, so the path
                    // is a link to a request that would otherwise pass.
                    fs::create_directory(folder / "elsewhere");
                    const fs::path target = folder / "elsewhere" / request.filename();
                    fs::rename(request, target);
                    return link_made(target, request) ? std::optional(request) : std::nullopt;
                }},
#ifndef _WIN32
    RefusedPath{"a pipe at the name",
                [](const fs::path&, const fs::path& request) -> std::optional<fs::path> {
                    fs::remove(request);
                    // A named pipe replaces the file; if mkfifo fails, the case is skipped.
                    return ::mkfifo(request.c_str(), 0600) == 0 ? std::optional(request)
                                                                : std::nullopt;
                }},
#endif
    RefusedPath{"in a linked folder",
                [](const fs::path& folder, const fs::path& request) -> std::optional<fs::path> {
                    // The file stays in a real folder, but the path reaches it through a linked
                    // folder.
                    fs::create_directory(folder / "real");
                    fs::rename(request, folder / "real" / request.filename());
                    if (!link_made(folder / "real", folder / "link")) {
                        return std::nullopt;
                    }
                    return folder / "link" / request.filename();
                }},
};

INSTANTIATE_TEST_SUITE_P(Paths, RefusedRequestPath, ::testing::ValuesIn(kRefusedPaths),
                         testing::CaseName());

TEST_F(HelperRun, AResultPathThatIsTakenStopsTheHelperBeforeItActs) {
    for (const ElevationOp op : {ElevationOp::Apply, ElevationOp::Restore}) {
        // On the service's servers already: an apply would report a snapshot of automatic DNS.
        FakeDnsBackend backend(kEthernet, "10.0.0.2,10.0.0.1");
        const auto planted = request(op, kEthernet);
        const HelperArgs args = written(planted, op);
        // A file already sits at the result path; the helper must stop before touching the adapter
        // and leave that file as it is.
        write_bytes(planted.result_path, "planted");

        // Failed rather than refused, since the request itself passes its checks.
        EXPECT_EQ(run_dns_helper(args, backend), kHelperFailed);
        EXPECT_TRUE(backend.calls.empty());
        EXPECT_EQ(backend.lists[kGuid], "10.0.0.2,10.0.0.1");
        EXPECT_EQ(read_bytes(planted.result_path), "planted");
    }
}

#ifndef _WIN32
// Files of this process cannot grow past a few bytes while it lives.
class FileSizeLimit {
public:
    // Limits this process's files to 8 bytes so the helper's result cannot be written; SIGXFSZ is
    // ignored so the oversized write fails with an error instead of ending the process.
    FileSizeLimit() {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit tiny{8, saved_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &tiny);
    }
    // Puts back the saved limit and the previous handler once the helper run's scope ends.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_handler_);
    }

private:
    rlimit saved_{};
    void (*previous_handler_)(int) = nullptr;
};

TEST_F(HelperRun, AnApplyThatCannotBeReportedLeavesTheAdapterAsItWasFound) {
    // A list that is exactly the service's servers: its snapshot is automatic DNS, which is for a
    // later restore, not for undoing this apply.
    for (const std::string found : {"192.168.1.1", "10.0.0.2, 10.0.0.1"}) {
        FakeDnsBackend backend(kEthernet, found);
        const auto apply = request(ElevationOp::Apply);
        const HelperArgs args = written(apply, ElevationOp::Apply);
        int exit_code = 0;
        {
            // The limit covers only the helper run, so the test's own files and checks are not
            // affected.
            FileSizeLimit limit;
            exit_code = run_dns_helper(args, backend);
        }
        EXPECT_EQ(exit_code, kHelperFailed);
        // The helper set the service's servers, could not write the result, then set the found
        // list back; in the second case the found list is already the service's servers in another
        // order, and it is still restored as found rather than to automatic DNS.
        EXPECT_EQ(backend.set_calls,
                  (std::vector<SetCall>{{kGuid, "10.0.0.1,10.0.0.2"}, {kGuid, found}}));
        EXPECT_EQ(backend.lists[kGuid], found);
        EXPECT_FALSE(fs::exists(apply.result_path));
    }
}
#endif

TEST_F(HelperRun, NeverWritesThroughALinkAtTheResultPath) {
    const auto apply = request(ElevationOp::Apply);
    const HelperArgs args = written(apply, ElevationOp::Apply);
    fs::create_directory(root() / "outside");
    const fs::path target = root() / "outside" / "target.txt";
    std::error_code linked;
    // A dangling link at the result path, pointing into another folder.
    fs::create_symlink(target, apply.result_path, linked);
    if (linked) {
        GTEST_SKIP() << "no symbolic links here: " << linked.message();
    }

    // The helper fails before acting, and the link's target is never created.
    EXPECT_EQ(run_dns_helper(args, backend_), kHelperFailed);
    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(backend_.calls.empty());
}

#ifndef _WIN32
TEST_F(HelperRun, NeverWritesIntoAFolderReachedThroughALink) {
    fs::create_directory(root() / "real");
    fs::create_directory_symlink(root() / "real", root() / "link");
    // The application refuses such a folder itself; here the request is put there by hand.
    auto apply =
        build_elevation_request(root() / "link", ElevationOp::Apply, kServiceServers, kEthernet);
    const fs::path request_path = root() / "link" / "op-1.json";
    // write_elevation_request refuses a folder reached through a link, so the bytes are written by
    // hand with their own digest.
    EXPECT_FALSE(write_elevation_request(request_path, apply));
    const std::string bytes = request_file_text(apply).value();
    write_bytes(request_path, bytes);
    const std::string digest = sha256_hex(bytes);

    // The request's digest and nonce match, yet it is refused for its folder, and the real folder
    // still holds only the request.
    EXPECT_EQ(run_dns_helper({request_path, ElevationOp::Apply, apply.nonce, digest}, backend_),
              kHelperRefused);
    EXPECT_EQ(names_in(root() / "real"), (std::vector<std::string>{"op-1.json"}));
    EXPECT_TRUE(backend_.calls.empty());
}
#endif

}  // namespace
}  // namespace veldrix::elevation
