/*
 * Exercises the file-backed simulated network. `save_simulated_network` and
 * `load_simulated_network` turn a `SimulatedNetwork` into a JSON file and back, and
 * `SimulatedDnsBackend` answers `active_adapter`, `get_dns` and `set_dns` by reading that file on
 * each call and writing changes back to it. Each test gets its own temporary folder from the
 * fixture, saves a network there and then drives a backend, `dns_apply` or the platform factory
 * against it. The tests pin the exact file text, how GUID spellings are matched and which errors
 * come back. They also check that a malformed file or a refused change leaves the file's bytes
 * untouched.
 */
#include "dns/simulated_dns_backend.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <thread>

#include "dns/dns_control.h"
#include "dns/platform_dns.h"
#include "fake_dns_backend.h"

namespace veldrix::dns {
namespace {

namespace fs = std::filesystem;

// Two adapter GUIDs in braced upper-case form; tests pass other spellings of them to check that
// lookups still match.
const std::string kEthernetGuid = "{6B29FC40-CA47-1067-B31D-00DD010662DA}";
const std::string kWifiGuid = "{3F2504E0-4F89-11D3-9A0C-0305E82C3301}";

class SimulatedNetworkTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the trailing XXXXXX in place, so the pattern string itself becomes the
        // name of the new folder.
        std::string pattern = (fs::temp_directory_path() / "veldrix-simnet-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        file_ = folder_ / "network.json";
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Writes raw bytes with no newline translation, so malformed-file cases reach the loader
    // exactly as given.
    void write_file(const std::string& bytes) { std::ofstream(file_, std::ios::binary) << bytes; }
    std::string read_file() const {
        std::ifstream in(file_, std::ios::binary);
        // Reads the whole file back byte for byte; a missing file gives an empty string because
        // the stream fails and both iterators compare equal.
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void save(const SimulatedNetwork& network) {
        ASSERT_TRUE(save_simulated_network(file_, network));
    }
    // A failed load is recorded as a test failure but still returns an empty network, so the
    // caller's comparison runs and fails instead of the test dereferencing nothing.
    SimulatedNetwork load() const {
        auto network = load_simulated_network(file_);
        EXPECT_TRUE(network);
        return network ? *network : SimulatedNetwork{};
    }

    // The second adapter is the best route and has no name servers, while the first carries a
    // fixed list; the second's name is non-ASCII, so round trips must keep UTF-8 text intact.
    static SimulatedNetwork two_adapters() {
        return {kWifiGuid,
                {{kEthernetGuid, "Ethernet", "192.168.1.1"},
                 {kWifiGuid, "وای‌فای", std::nullopt}}};
    }

    fs::path folder_;
    fs::path file_;
};

TEST_F(SimulatedNetworkTest, FileFormatIsTheDocumentedOne) {
    // With a single adapter the expected text shows every field the format has: best_route first,
    // then each adapter's guid, friendly_name and name_servers, two-space indentation and a final
    // newline.
    save({kWifiGuid, {{kWifiGuid, "Wi-Fi", "1.1.1.1"}}});
    EXPECT_EQ(read_file(),
              "{\n"
              "  \"best_route\": \"{3F2504E0-4F89-11D3-9A0C-0305E82C3301}\",\n"
              "  \"adapters\": [\n"
              "    {\n"
              "      \"guid\": \"{3F2504E0-4F89-11D3-9A0C-0305E82C3301}\",\n"
              "      \"friendly_name\": \"Wi-Fi\",\n"
              "      \"name_servers\": \"1.1.1.1\"\n"
              "    }\n"
              "  ]\n"
              "}\n");
    // Loading the same bytes gives back an equal network, so the format round trips.
    EXPECT_EQ(load(), (SimulatedNetwork{kWifiGuid, {{kWifiGuid, "Wi-Fi", "1.1.1.1"}}}));
}

TEST_F(SimulatedNetworkTest, ActiveAdapterCarriesTheBestRoute) {
    SimulatedNetwork network = two_adapters();
    network.best_route = "3f2504e0-4f89-11d3-9a0c-0305e82c3301";  // matched as a GUID
    save(network);
    SimulatedDnsBackend backend(file_);
    auto active = backend.active_adapter();
    ASSERT_TRUE(active);
    // The lower-case, unbraced route still finds the braced adapter, which comes back with its
    // stored GUID text rather than the route's spelling.
    EXPECT_EQ(*active, (AdapterDns{kWifiGuid, "وای‌فای", std::nullopt}));
}

TEST_F(SimulatedNetworkTest, NoRouteMeansNoActiveConnection) {
    SimulatedDnsBackend backend(file_);
    // A file that does not exist yet counts as no active connection, not as an I/O error.
    auto missing_file = backend.active_adapter();
    ASSERT_FALSE(missing_file);
    EXPECT_EQ(missing_file.error(), DnsError::no_active_connection());

    // A null route and a route naming no listed adapter give the same error; the same backend
    // object sees each newly saved file, so nothing is cached between calls.
    for (const std::optional<std::string>& route :
         {std::optional<std::string>(),
          std::optional<std::string>("{00000000-0000-0000-0000-000000000000}")}) {
        SimulatedNetwork network = two_adapters();
        network.best_route = route;
        save(network);
        auto active = backend.active_adapter();
        ASSERT_FALSE(active);
        EXPECT_EQ(active.error(), DnsError::no_active_connection());
    }
}

TEST_F(SimulatedNetworkTest, GetDnsReadsAsWindowsDoes) {
    // The first list starts with a space and the third adapter's list is only whitespace.
    save({kEthernetGuid,
          {{kEthernetGuid, "Ethernet", " 1.1.1.1,8.8.8.8"},
           {kWifiGuid, "Wi-Fi", std::nullopt},
           {"{00000000-0000-0000-0000-000000000001}", "Blank", " \t "}}});
    SimulatedDnsBackend backend(file_);
    // The GUID argument may be unbraced, lower-case and padded with spaces; the stored list comes
    // back verbatim, leading space included.
    EXPECT_EQ(backend.get_dns(" 6b29fc40-ca47-1067-b31d-00dd010662da ").value(),
              " 1.1.1.1,8.8.8.8");
    EXPECT_EQ(backend.get_dns(kWifiGuid).value(), std::nullopt);
    // A whitespace-only list reads as nullopt, the same as no list at all.
    EXPECT_EQ(backend.get_dns("{00000000-0000-0000-0000-000000000001}").value(), std::nullopt);

    auto unknown = backend.get_dns("{00000000-0000-0000-0000-000000000002}");
    ASSERT_FALSE(unknown);
    // 1168 is what the Windows backend reports for ERROR_NOT_FOUND, so an unknown adapter fails
    // the way the system call does.
    EXPECT_EQ(unknown.error(), DnsError::win32_code(1168));
    auto not_a_guid = backend.get_dns("Ethernet");
    ASSERT_FALSE(not_a_guid);
    // Text that does not parse as a GUID fails before any lookup, with an internal error quoting
    // the input.
    EXPECT_EQ(not_a_guid.error(), DnsError::internal("GUID نامعتبر: Ethernet"));
}

TEST_F(SimulatedNetworkTest, SetDnsChangesOnlyThatAdapter) {
    save(two_adapters());
    // A new backend for each change shows that changes persist through the file, not in a
    // backend's memory.
    ASSERT_TRUE(SimulatedDnsBackend(file_).set_dns(kWifiGuid, "1.1.1.1,8.8.8.8"));
    ASSERT_TRUE(SimulatedDnsBackend(file_).set_dns(kEthernetGuid, std::nullopt));
    SimulatedNetwork expected = two_adapters();
    // adapters[0] and adapters[1] follow two_adapters' order, so a rewrite keeps the adapters in
    // order and touches only the named one.
    expected.adapters[0].name_servers = std::nullopt;
    expected.adapters[1].name_servers = "1.1.1.1,8.8.8.8";
    EXPECT_EQ(load(), expected);
    // The folder still holds only network.json, so nothing set_dns writes on its way to the file
    // stays behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1)
        << "no temporary file stays behind";
}

TEST_F(SimulatedNetworkTest, SetDnsOfAnUnknownAdapterWritesNothing) {
    SimulatedDnsBackend backend(file_);
    // With no file every adapter is unknown, and the refused change must not create the file.
    EXPECT_EQ(backend.set_dns(kWifiGuid, "1.1.1.1").error(), DnsError::win32_code(1168));
    EXPECT_FALSE(fs::exists(file_));

    save(two_adapters());
    const std::string before = read_file();
    EXPECT_EQ(backend.set_dns("{00000000-0000-0000-0000-000000000002}", "1.1.1.1").error(),
              DnsError::win32_code(1168));
    EXPECT_EQ(backend.set_dns("not a guid", "1.1.1.1").error(),
              DnsError::internal("GUID نامعتبر: not a guid"));
    // Neither an unknown GUID nor an unparsable one rewrites the file.
    EXPECT_EQ(read_file(), before);
}

TEST_F(SimulatedNetworkTest, MalformedFileIsAnInternalErrorNamingIt) {
    // Empty text, truncated JSON, extra bytes before the opening brace, a null best_route with no
    // adapters key, an adapter with only a guid, and a repeated key must all be rejected.
    for (const char* bytes :
         {"", "{", "\xEF\xBB\xBF{\"adapters\":[]}", R"({"best_route":null})",
          R"({"adapters":[{"guid":"{g}"}]})", R"({"adapters":[],"adapters":[]})"}) {
        write_file(bytes);
        SimulatedDnsBackend backend(file_);
        // All three operations must fail alike, including set_dns, which must not overwrite a file
        // it could not parse.
        for (const DnsError& error :
             {backend.active_adapter().error(), backend.get_dns(kWifiGuid).error(),
              backend.set_dns(kWifiGuid, std::nullopt).error()}) {
            EXPECT_EQ(error.kind, DnsError::Kind::Internal) << bytes;
            // The message must contain the file's path so the broken file can be found.
            EXPECT_NE(error.message.find(file_.string()), std::string::npos) << error.message;
        }
        EXPECT_EQ(read_file(), bytes);
    }
}

TEST_F(SimulatedNetworkTest, SaveCreatesPrivateFolders) {
    // Two levels of folders that do not exist yet.
    const fs::path nested = folder_ / "a" / "b" / "network.json";
    ASSERT_TRUE(save_simulated_network(nested, two_adapters()));
    for (const fs::path& created : {folder_ / "a", folder_ / "a" / "b"}) {
        struct stat info {};
        ASSERT_EQ(::stat(created.c_str(), &info), 0);
        // Only permission bits are compared: each folder the save creates must be open to its
        // owner alone.
        EXPECT_EQ(info.st_mode & 0777, 0700u) << created;
    }
}

TEST_F(SimulatedNetworkTest, ApplyAndRestoreRoundTrip) {
    save(two_adapters());
    SimulatedDnsBackend backend(file_);
    // dns_apply returns the adapter as it was before the change, and the caller keeps that
    // snapshot to restore later.
    auto applied = dns_apply(backend, kWifiGuid, {"10.0.0.1", "10.0.0.2"});
    ASSERT_TRUE(applied);
    const AdapterDns& snapshot = applied->snapshot;
    EXPECT_EQ(snapshot, (AdapterDns{kWifiGuid, "وای‌فای", std::nullopt}));
    EXPECT_EQ(dns_applied(backend, {"10.0.0.2"}).value(), true);
    // The applied servers are joined with commas and no spaces, in the order given.
    EXPECT_EQ(load().adapters[1].name_servers, "10.0.0.1,10.0.0.2");

    // Setting the snapshot's own list back (nullopt here) returns the file to exactly what was
    // first saved.
    ASSERT_TRUE(backend.set_dns(snapshot.guid, snapshot.name_servers));
    EXPECT_EQ(load(), two_adapters());
}

// A reader in another process must never see a half-written network.
TEST_F(SimulatedNetworkTest, ReadersSeeWholeNetworksWhileItIsRewritten) {
    save(two_adapters());
    std::atomic<bool> done{false};
    std::thread writer([&] {
        SimulatedDnsBackend backend(file_);
        for (int i = 0; i < 100; ++i) {
            auto set = backend.set_dns(
                kWifiGuid, i % 2 ? std::optional<std::string>("1.1.1.1") : std::nullopt);
            if (!set) {
                ADD_FAILURE() << set.error().message;
                break;
            }
        }
        done = true;
    });
    SimulatedDnsBackend reader(file_);
    int reads = 0;
    // The loop runs until the writer ends and at least once, so a writer that finishes first
    // cannot leave the reader untested.
    while (!done || reads == 0) {
        auto list = reader.get_dns(kWifiGuid);
        ++reads;
        if (!list) {
            ADD_FAILURE() << "read " << reads << ": " << list.error().message;
            break;
        }
        // Only the two values the writer ever writes are acceptable.
        EXPECT_TRUE(!list->has_value() || **list == "1.1.1.1");
    }
    writer.join();
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

TEST_F(SimulatedNetworkTest, PlatformBackendFollowsTheEnvironment) {
    save(two_adapters());
    // With the variable set, make_platform_dns_backend reads that file, and flush_dns_cache
    // reports success on this platform.
    ASSERT_EQ(::setenv("VELDRIX_SIMULATED_NETWORK", file_.c_str(), 1), 0);
    EXPECT_EQ(make_platform_dns_backend()->active_adapter().value().guid, kWifiGuid);
    EXPECT_TRUE(flush_dns_cache());

    ASSERT_EQ(::unsetenv("VELDRIX_SIMULATED_NETWORK"), 0);
    // Without the variable the file is looked for under XDG_DATA_HOME in
    // Veldrix/simulated-network.json; a different best route there proves that file was the one
    // read.
    ASSERT_EQ(::setenv("XDG_DATA_HOME", folder_.c_str(), 1), 0);
    ASSERT_TRUE(
        save_simulated_network(folder_ / "Veldrix" / "simulated-network.json",
                               {kEthernetGuid, {{kEthernetGuid, "Ethernet", std::nullopt}}}));
    EXPECT_EQ(make_platform_dns_backend()->active_adapter().value().guid, kEthernetGuid);
}

}  // namespace
}  // namespace veldrix::dns
