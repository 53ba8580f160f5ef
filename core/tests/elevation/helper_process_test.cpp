// The real helper process (veldrix-helper-test-host, the program's helper role) on request files,
// against the simulated network.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "case_name.h"
#include "common/sha256.h"
#include "dns/simulated_dns_backend.h"
#include "elevation/dns_helper.h"
#include "elevation/elevation_client.h"
#include "elevation/helper_command_line.h"
#include "elevation/helper_run_lock.h"
#include "fake_dns_backend.h"
#include "scratch_folder.h"

namespace veldrix::elevation {
namespace {

namespace fs = std::filesystem;
using dns::AdapterDns;
using dns::SimulatedNetwork;

// This GUID names both the route and the only adapter, so in kHomeNetwork the adapter that carries
// the route is this one.
const std::string kGuid = "{6B29FC40-CA47-1067-B31D-00DD010662DA}";
const std::vector<std::string> kServiceServers{"10.0.0.1", "10.0.0.2"};
const SimulatedNetwork kHomeNetwork{kGuid, {{kGuid, "اترنت", "192.168.1.1"}}};
// Exit codes compared in BadRuns: the first when the command line is not recognised as a helper
// run, the second when an argument is not UTF-8.
constexpr std::uint32_t kNotAHelperRun = 100;
constexpr std::uint32_t kInvalidArgument = 101;
// What a helper run leaves in the data folder.
const std::vector<std::string> kOnlyTheLock{kHelperLockFileName};

// Gives each test a data folder, an outside folder that the helper must never write into, and a
// simulated network file. The helper test host is started from next to the test executable.
class HelperProcess : public testing::ScratchFolder {
public:
    void SetUp() override {
        ScratchFolder::SetUp();
        // The data folder's name has non-ASCII letters and a blank, so every run carries such a
        // path through quoting to the helper.
        data_ = at("داده Veldrix");
        outside_ = at("outside");
        network_file_ = at("network.json");
        fs::create_directories(outside_);
        // Points the simulated network at this file. The tests read the same file back to see what
        // the helper changed; overwrite is 1, so any earlier value is replaced.
        ASSERT_EQ(::setenv("VELDRIX_SIMULATED_NETWORK", network_file_.c_str(), 1), 0);
        save(kHomeNetwork);
        host_ = platform::current_executable().value().parent_path() / "veldrix-helper-test-host";
    }

    void save(const SimulatedNetwork& network) {
        ASSERT_TRUE(dns::save_simulated_network(network_file_, network));
    }
    // Loads the file again on every call, so it shows what the helper process left, not a copy
    // held by the test.
    SimulatedNetwork network() const { return dns::load_simulated_network(network_file_).value(); }

    // Writes a request as the application does; the path and digest for its command line.
    struct Written {
        ElevationRequest request;
        fs::path path;
        std::string sha256;
    };
    // An apply names the home network's adapter, as the application recorded it.
    Written write(ElevationOp op, std::vector<std::string> servers,
                  std::optional<AdapterDns> snapshot = std::nullopt) {
        // A restore keeps an absent snapshot; the failure test relies on this to get the
        // missing-snapshot error.
        if (op == ElevationOp::Apply && !snapshot) {
            snapshot = kHomeNetwork.adapters[0];
        }
        // Each request goes to the same file name in the data folder. write_elevation_request
        // gives the digest of the bytes it wrote, which the command line must carry.
        Written written{build_elevation_request(data_, op, std::move(servers), std::move(snapshot)),
                        data_ / "op-16fd2706-8baf-433b-82eb-8c7fada847da.json",
                        {}};
        written.sha256 = write_elevation_request(written.path, written.request).value();
        return written;
    }
    // Rewrites the request file with a changed request; the digest of the new bytes.
    std::string rewrite(Written& written, const std::function<void(ElevationRequest&)>& change) {
        change(written.request);
        const std::string bytes = request_file_text(written.request).value();
        write_bytes(written.path, bytes);
        return sha256_hex(bytes);
    }

    // Starts the helper directly with a parameter text; its exit code.
    std::uint32_t launch(const std::string& parameters) {
        // Calls the system launcher with the host and the text exactly as given, bypassing
        // run_elevated. No result file is read back, and the exit code is the only outcome.
        return system_helper_launcher()(host_, parameters).value();
    }
    // Always passes the Apply switch, whatever operation the request file holds.
    // TheRequestFilesOperationWinsOverTheSwitch depends on this.
    std::uint32_t launch(const Written& written, const std::string& sha256) {
        return launch(
            helper_parameters(ElevationOp::Apply, written.path, written.request.nonce, sha256));
    }

    // run_elevated through the real launcher, keeping the helper's exit code.
    ElevationResult run(const Written& written) {
        // Wraps the real launcher to keep the exit code in exit_code_, then hands the launcher's
        // return value back unchanged to run_elevated.
        auto recording = [this](const fs::path& executable, const std::string& parameters) {
            auto code = system_helper_launcher()(executable, parameters);
            exit_code_ = code.value();
            return code;
        };
        return run_elevated(host_, written.path, written.request, written.sha256, recording)
            .value();
    }

    fs::path data_;
    fs::path outside_;
    fs::path network_file_;
    fs::path host_;
    // Set only by run(), and empty until a run has launched the helper.
    std::optional<std::uint32_t> exit_code_;
};

// The apply result carries the adapter as it was, as its snapshot, and the adapter gets the
// service servers. Passing that snapshot to a restore puts the network back exactly. After each
// run only the lock is left in the data folder, so neither the request file nor the result file
// remains.
TEST_F(HelperProcess, AppliesAndRestoresTheAdapter) {
    const auto applied = run(write(ElevationOp::Apply, kServiceServers));
    EXPECT_EQ(exit_code_, 0u);
    EXPECT_EQ(applied,
              (ElevationResult{true, std::nullopt, AdapterDns{kGuid, "اترنت", "192.168.1.1"}}));
    EXPECT_EQ(network().adapters[0].name_servers, "10.0.0.1,10.0.0.2");
    EXPECT_EQ(names_in(data_), kOnlyTheLock);

    const auto restored = run(write(ElevationOp::Restore, kServiceServers, applied.snapshot));
    EXPECT_EQ(exit_code_, 0u);
    EXPECT_EQ(restored, (ElevationResult{true, std::nullopt, std::nullopt}));
    EXPECT_EQ(network(), kHomeNetwork);
    EXPECT_EQ(names_in(data_), kOnlyTheLock);
}

// An operation that fails inside the helper still comes back as an ElevationResult read by
// run_elevated, with exit code 1.
TEST_F(HelperProcess, AFailedOperationComesBackAsAResult) {
    save({std::nullopt, kHomeNetwork.adapters});  // no adapter carries the route
    EXPECT_EQ(run(write(ElevationOp::Apply, kServiceServers)),
              (ElevationResult{false, "اتصال شبکه فعالی پیدا نشد", std::nullopt}));
    EXPECT_EQ(exit_code_, 1u);

    // A restore written without a snapshot fails the same way.
    EXPECT_EQ(run(write(ElevationOp::Restore, kServiceServers)),
              (ElevationResult{false, "snapshot برای بازگردانی موجود نیست", std::nullopt}));
    EXPECT_EQ(exit_code_, 1u);
}

TEST_F(HelperProcess, AnyLongListItTookIsRestored) {
    std::string twenty;
    for (int i = 1; i <= 20; ++i) {
        twenty += (i == 1 ? "192.168.1." : ", 192.168.1.") + std::to_string(i);
    }
    const SimulatedNetwork many{kGuid, {{kGuid, "اترنت", twenty}}};
    save(many);
    const auto applied = run(write(ElevationOp::Apply, kServiceServers));
    // The snapshot must hold the adapter's text exactly as it was, separators included, for the
    // restore to write the same string back.
    ASSERT_EQ(applied.snapshot, (AdapterDns{kGuid, "اترنت", twenty}));

    EXPECT_EQ(run(write(ElevationOp::Restore, kServiceServers, applied.snapshot)),
              (ElevationResult{true, std::nullopt, std::nullopt}));
    EXPECT_EQ(exit_code_, 0u);
    EXPECT_EQ(network(), many);
}

TEST_F(HelperProcess, AnEmptyEntryAmongTheServersIsDropped) {
    // The empty entry is left out of what the adapter gets, and the apply still succeeds.
    const auto applied = run(write(ElevationOp::Apply, {"10.0.0.1", ""}));
    EXPECT_EQ(exit_code_, 0u);
    EXPECT_TRUE(applied.ok) << applied.error.value_or("");
    EXPECT_EQ(network().adapters[0].name_servers, "10.0.0.1");
}

TEST_F(HelperProcess, ASnapshotWhoseGuidDoesNotParseFailsWithTheParsersText) {
    // The parse failure comes back as a failed result with exit code 1, and the network file keeps
    // its state.
    EXPECT_EQ(run(write(ElevationOp::Restore, {}, AdapterDns{"{not-a-guid}", "E", std::nullopt})),
              (ElevationResult{false, "خطای داخلی: GUID نامعتبر: {not-a-guid}", std::nullopt}));
    EXPECT_EQ(exit_code_, 1u);
    EXPECT_EQ(network(), kHomeNetwork);
}

TEST_F(HelperProcess, TheRequestFilesOperationWinsOverTheSwitch) {
    // The network starts with the service servers applied, so only a restore taken from the
    // request file could bring it back to kHomeNetwork.
    save({kGuid, {{kGuid, "اترنت", "10.0.0.1,10.0.0.2"}}});
    const auto restore = write(ElevationOp::Restore, {}, AdapterDns{kGuid, "اترنت", "192.168.1.1"});
    EXPECT_EQ(launch(restore, restore.sha256), 0u);  // started with --apply-dns
    EXPECT_EQ(network(), kHomeNetwork);
}

TEST_F(HelperProcess, ARequestEditedAfterItWasWrittenNeverTakesEffect) {
    // The file is changed after its digest was taken, and run passes the old digest.
    auto written = write(ElevationOp::Apply, kServiceServers);
    (void)rewrite(written, [](auto& r) { r.servers = {"10.6.6.6"}; });
    // The edited request is not applied: the helper ends with exit code 2, and run_elevated still
    // returns a failed result rather than an error.
    EXPECT_EQ(run(written), (ElevationResult{false, "نتیجه helper خوانده نشد", std::nullopt}));
    EXPECT_EQ(exit_code_, 2u);
    EXPECT_EQ(network(), kHomeNetwork);
    EXPECT_EQ(names_in(data_), kOnlyTheLock);
}

TEST_F(HelperProcess, AHelperThatCannotBeStartedIsALaunchFailure) {
    const auto written = write(ElevationOp::Apply, kServiceServers);
    // A program that does not exist is an error from run_elevated itself, not an ElevationResult.
    const auto result = run_elevated(at("missing-program"), written.path, written.request,
                                     written.sha256, system_helper_launcher());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, dns::DnsError::Kind::Win32);
    EXPECT_EQ(result.error().message, "اجرای helper با دسترسی ادمین ناموفق بود");
    // The request file is still there after the launch failure.
    EXPECT_TRUE(fs::exists(written.path));
}

// A descriptor that a child could inherit must not reach the helper. The launched shell lists its
// own open descriptors to prove it.
TEST_F(HelperProcess, TheHelperGetsOnlyTheStandardStreams) {
    // Like the program's sockets and its single-instance lock: open without O_CLOEXEC, and far
    // from the numbers a new process takes first.
    const int opened = ::open(network_file_.c_str(), O_RDONLY);
    ASSERT_GE(opened, 0);
    // F_DUPFD gives the lowest free descriptor of at least 50 and does not set close-on-exec, so
    // only the launcher can keep it from the child.
    const int inherited = ::fcntl(opened, F_DUPFD, 50);
    ::close(opened);
    ASSERT_GE(inherited, 50);
    const fs::path listing = at("descriptors.txt");
    // ls opens the listed folder itself, at the lowest free number.
    EXPECT_EQ(system_helper_launcher()(
                  "/bin/sh",
                  "-c " + quote_windows_argument("ls /proc/self/fd > '" + listing.string() + "'"))
                  .value(),
              0u);
    ::close(inherited);
    // 0, 1 and 2 are the standard streams, and 3 is the folder ls opened. A listed 50 would mean
    // the descriptor was inherited.
    EXPECT_EQ(read_bytes(listing), "0\n1\n2\n3\n");
}

// Bad requests, arguments and adapter states: the helper ends with its exit code, writes nothing
// outside the data folder and leaves the adapter as it was.
struct BadRun {
    const char* name;
    // Prepares the case and gives the helper's parameter text.
    std::function<std::string(HelperProcess&)> prepare;
    std::uint32_t exit_code;
};

void PrintTo(const BadRun& c, std::ostream* out) {
    *out << c.name;
}

class BadRuns : public HelperProcess, public ::testing::WithParamInterface<BadRun> {};

// The state is read after prepare and before the launch, so a case's own setup, such as a broken
// network file, is not counted as a change.
TEST_P(BadRuns, EndCleanlyAndTouchNothing) {
    const std::string parameters = GetParam().prepare(*this);
    const std::string network_before = read_bytes(network_file_);
    const auto outside_before = names_in(outside_);
    EXPECT_EQ(launch(parameters), GetParam().exit_code);
    EXPECT_EQ(read_bytes(network_file_), network_before);
    EXPECT_EQ(names_in(outside_), outside_before);
}

// Writes a valid apply, changes it through rewrite, and passes the new digest. The file then
// matches its digest, and only the change itself can make the helper refuse.
std::string apply_parameters(HelperProcess& t,
                             const std::function<void(ElevationRequest&)>& change) {
    auto written = t.write(ElevationOp::Apply, kServiceServers);
    const std::string sha256 = t.rewrite(written, change);
    return helper_parameters(ElevationOp::Apply, written.path, written.request.nonce, sha256);
}

// The digest is of the given bytes, and the nonce is fixed at n.
std::string file_parameters(const fs::path& path, const std::string& bytes) {
    return helper_parameters(ElevationOp::Apply, path, "n", sha256_hex(bytes));
}

// A request written as the program writes it, then put at `at` by `place`: the parameters that
// name it there.
std::string placed_request(HelperProcess& t, const fs::path& at,
                           const std::function<void(const fs::path&, const fs::path&)>& place) {
    auto w = t.write(ElevationOp::Apply, kServiceServers);
    place(w.path, at);
    return helper_parameters(ElevationOp::Apply, at, w.request.nonce, w.sha256);
}

// Without the digest the line is not recognised at all and gets kNotAHelperRun. A wrong digest or
// nonce is recognised and then refused. An extra argument that is not UTF-8 ends with
// kInvalidArgument, even though parse_helper_args ignores extra arguments.
INSTANTIATE_TEST_SUITE_P(
    Arguments, BadRuns,
    ::testing::Values(BadRun{"the command line without the digest",
                             [](HelperProcess& t) {
                                 auto w = t.write(ElevationOp::Apply, kServiceServers);
                                 return "--apply-dns " + quote_windows_argument(w.path.string()) +
                                        " --nonce " + quote_windows_argument(w.request.nonce);
                             },
                             kNotAHelperRun},
                      BadRun{"another digest",
                             [](HelperProcess& t) {
                                 auto w = t.write(ElevationOp::Apply, kServiceServers);
                                 return helper_parameters(ElevationOp::Apply, w.path,
                                                          w.request.nonce, sha256_hex("other"));
                             },
                             kHelperRefused},
                      BadRun{"another nonce",
                             [](HelperProcess& t) {
                                 auto w = t.write(ElevationOp::Apply, kServiceServers);
                                 return helper_parameters(ElevationOp::Apply, w.path, "other",
                                                          w.sha256);
                             },
                             kHelperRefused},
                      BadRun{"an argument that is not UTF-8",
                             [](HelperProcess& t) {
                                 auto w = t.write(ElevationOp::Apply, kServiceServers);
                                 return helper_parameters(ElevationOp::Apply, w.path,
                                                          w.request.nonce, w.sha256) +
                                        " \xff";
                             },
                             kInvalidArgument}),
    testing::CaseName());

// A request path that the program would not give makes the helper refuse before it makes its
// lock: in `outside`, a folder the program never gave it, nothing is made.
INSTANTIATE_TEST_SUITE_P(
    RequestFiles, BadRuns,
    ::testing::Values(
        BadRun{"no request file",
               [](HelperProcess& t) { return file_parameters(t.outside_ / "op-1.json", ""); },
               kHelperRefused},
        BadRun{"a folder",
               [](HelperProcess& t) {
                   fs::create_directory(t.outside_ / "op-1.json");
                   return file_parameters(t.outside_ / "op-1.json", "");
               },
               kHelperRefused},
        BadRun{"a FIFO without a writer",
               [](HelperProcess& t) {
                   const fs::path fifo = t.outside_ / "op-1.json";
                   // Opening a FIFO for reading waits for a writer, so the test can only finish if
                   // the helper refuses it without such an open.
                   EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
                   return file_parameters(fifo, "");
               },
               kHelperRefused},
        BadRun{"an endless device", [](HelperProcess&) { return file_parameters("/dev/zero", ""); },
               kHelperRefused},
        BadRun{"a request named otherwise",
               [](HelperProcess& t) {
                   // A valid request copied under another name outside, with its true digest and
                   // nonce, is still refused, so a correct digest does not make up for the place
                   // and name.
                   return placed_request(
                       t, t.outside_ / "request.json",
                       [](const auto& from, const auto& to) { fs::copy_file(from, to); });
               },
               kHelperRefused},
        BadRun{"a link to a request",
               [](HelperProcess& t) {
                   // A link in outside to the real request, with the real digest and nonce, is
                   // refused.
                   return placed_request(
                       t, t.outside_ / "op-1.json",
                       [](const auto& from, const auto& to) { fs::create_symlink(from, to); });
               },
               kHelperRefused},
        BadRun{"an oversized file with its own digest",
               [](HelperProcess& t) {
                   // Placed in the data folder under a request-like name and with a matching
                   // digest, this ends with kHelperFailed rather than kHelperRefused.
                   const std::string bytes = std::string(100 * 1024, ' ') + "[]";
                   // No write has run in this case, so the data folder is made here;
                   // create_directories does nothing if the folder already exists.
                   fs::create_directories(t.data_);
                   t.write_bytes(t.data_ / "op-big.json", bytes);
                   return file_parameters(t.data_ / "op-big.json", bytes);
               },
               kHelperFailed},
        BadRun{"bytes that are no request, with their digest",
               [](HelperProcess& t) {
                   // Seven bytes, built with an explicit length because the first byte is a NUL
                   // that would end a C string.
                   const std::string junk("\x00\x01 junk", 7);
                   fs::create_directories(t.data_);
                   t.write_bytes(t.data_ / "op-junk.json", junk);
                   return file_parameters(t.data_ / "op-junk.json", junk);
               },
               kHelperFailed},
        BadRun{"a result path outside the data folder",
               [](HelperProcess& t) {
                   return apply_parameters(
                       t, [&](auto& r) { r.result_path = t.outside_ / r.result_path.filename(); });
               },
               kHelperRefused},
        BadRun{"a result path that climbs out of the data folder",
               [](HelperProcess& t) {
                   return apply_parameters(t, [&](auto& r) {
                       // The path begins with the data folder's text but leaves it through .., and
                       // is still refused.
                       r.result_path = t.data_ / ".." / "outside" / r.result_path.filename();
                   });
               },
               kHelperRefused},
        BadRun{"a result path that is a link to a file outside",
               [](HelperProcess& t) {
                   auto w = t.write(ElevationOp::Apply, kServiceServers);
                   // The result path itself is made a link to a file in outside. The helper fails,
                   // and the outside listing shows that no target was created through the link.
                   fs::create_symlink(t.outside_ / "target", w.request.result_path);
                   return helper_parameters(ElevationOp::Apply, w.path, w.request.nonce, w.sha256);
               },
               kHelperFailed},
        BadRun{"a result file named otherwise",
               [](HelperProcess& t) {
                   // Inside the data folder, but not named as the program names result files.
                   return apply_parameters(
                       t, [&](auto& r) { r.result_path = t.data_ / "state.json"; });
               },
               kHelperRefused},
        BadRun{"a server that is no address",
               [](HelperProcess& t) {
                   // An address followed by a blank and an option-like word is refused as not
                   // being an address.
                   return apply_parameters(t, [](auto& r) { r.servers = {"1.1.1.1 -x"}; });
               },
               kHelperRefused},
        BadRun{"a snapshot whose guid does not parse",
               [](HelperProcess& t) {
                   // Turns the request into a restore whose snapshot GUID is a chain of
                   // parent-folder steps. It ends with kHelperFailed, not kHelperRefused.
                   return apply_parameters(t, [](auto& r) {
                       r.op = ElevationOp::Restore;
                       r.snapshot = AdapterDns{"../../etc", "E", std::nullopt};
                   });
               },
               kHelperFailed},
        BadRun{"a snapshot with something else than addresses",
               [](HelperProcess& t) {
                   return apply_parameters(t, [](auto& r) {
                       r.op = ElevationOp::Restore;
                       // A name server text with a separator and words after the address is
                       // refused before anything is applied.
                       r.snapshot = AdapterDns{kGuid, "E", "1.1.1.1;rm -rf"};
                   });
               },
               kHelperRefused}),
    testing::CaseName());

INSTANTIATE_TEST_SUITE_P(
    AdapterStates, BadRuns,
    ::testing::Values(
        BadRun{"a network file that is no JSON",
               [](HelperProcess& t) {
                   // Written before the test body reads the file, so the broken bytes are what
                   // must be left unchanged.
                   t.write_bytes(t.network_file_, "{");
                   auto w = t.write(ElevationOp::Apply, kServiceServers);
                   return helper_parameters(ElevationOp::Apply, w.path, w.request.nonce, w.sha256);
               },
               kHelperFailed},
        BadRun{"a route to an adapter that does not exist",
               [](HelperProcess& t) {
                   // The route names a GUID that no adapter has.
                   t.save({"{3F2504E0-4F89-11D3-9A0C-0305E82C3301}", kHomeNetwork.adapters});
                   auto w = t.write(ElevationOp::Apply, kServiceServers);
                   return helper_parameters(ElevationOp::Apply, w.path, w.request.nonce, w.sha256);
               },
               kHelperFailed}),
    testing::CaseName());

}  // namespace
}  // namespace veldrix::elevation
