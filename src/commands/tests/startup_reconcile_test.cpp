#include "startup_reconcile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "common/uuid.h"
#include "elevation/helper_run_lock.h"
#include "fake_dns_backend.h"
#include "state/state_file.h"
#include "token/memory_credential_store.h"

namespace veldrix::commands {
namespace {

namespace fs = std::filesystem;

class StartupReconcile : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("veldrix-reconcile-" + uuid_v4());
        fs::create_directories(dir_);
        auto system = std::make_shared<SystemAccess>();
        system->dns_backend = [this]() -> std::unique_ptr<dns::DnsBackend> {
            ++adapter_reads_;
            return std::make_unique<dns::FakeDnsBackend>(network_);
        };
        context_ = make_app_context(dir_, "http://127.0.0.1:9", "http://127.0.0.1:9",
                                    std::make_shared<token::MemoryCredentialStore>(), system)
                       .value();
    }
    void TearDown() override { fs::remove_all(dir_); }

    state::AppState connected_state() const {
        state::AppState state;
        state.connected = true;
        state.applied = dns::AdapterDns{"{A}", "Ethernet", std::string("192.168.1.1")};
        state.servers = {"198.51.100.53", "198.51.100.54"};
        state.applied_at = "2026-01-02T03:04:05.123456+00:00";
        state.known_servers = {"198.51.100.53", "198.51.100.54", "198.51.100.55"};
        return state;
    }
    void adapter(std::optional<std::string> servers) {
        network_ = dns::FakeDnsBackend(dns::AdapterDns{"{A}", "Ethernet", std::nullopt},
                                       std::move(servers));
    }

    // Runs the start-up on a connected state whose adapter lost the service's servers; whether it
    // held the helpers' run lock when it read the adapter.
    bool reconcile_holds_the_lock() {
        EXPECT_TRUE(state::save_state(dir_, connected_state()));
        adapter(std::string("8.8.8.8"));
        bool held_while_reading = false;
        auto system = std::make_shared<SystemAccess>(*context_.system);
        system->dns_backend = [&]() -> std::unique_ptr<dns::DnsBackend> {
            auto taken = elevation::HelperRunLock::take(dir_, elevation::HelperRunLock::Wait::No);
            held_while_reading = !taken && taken.error().held_elsewhere;
            return std::make_unique<dns::FakeDnsBackend>(network_);
        };
        context_.system = system;
        reconcile_state(context_);
        return held_while_reading;
    }

    fs::path dir_;
    dns::FakeDnsBackend network_;
    std::atomic<int> adapter_reads_ = 0;
    AppContext context_;
};

TEST_F(StartupReconcile, ClearsOnlyConnectedWhenTheAdapterLostTheServersDns) {
    // Also past a helper lock that no one can take (a link at its name): no helper can be running.
    for (const bool lock_unusable : {false, true}) {
        SCOPED_TRACE(lock_unusable ? "a link at the lock's name" : "");
        if (lock_unusable) {
            fs::remove(dir_ / elevation::kHelperLockFileName);
            fs::create_symlink(dir_ / "elsewhere", dir_ / elevation::kHelperLockFileName);
        }
        ASSERT_TRUE(state::save_state(dir_, connected_state()));
        adapter(std::string("8.8.8.8"));
        reconcile_state(context_);
        auto expected = connected_state();
        expected.connected = false;
        EXPECT_EQ(state::load_state(dir_).value(), expected);
    }
}

TEST_F(StartupReconcile, LeavesTheFileWhenTheAdapterStillCarriesAServerOrCannotBeRead) {
    ASSERT_TRUE(state::save_state(dir_, connected_state()));
    adapter(std::string("198.51.100.54,8.8.8.8"));
    reconcile_state(context_);
    EXPECT_EQ(state::load_state(dir_).value(), connected_state());

    network_ = dns::FakeDnsBackend();  // no active adapter
    reconcile_state(context_);
    EXPECT_EQ(state::load_state(dir_).value(), connected_state());
}

TEST_F(StartupReconcile, ReadsNoAdapterWhenNotConnected) {
    auto state = connected_state();
    state.connected = false;
    ASSERT_TRUE(state::save_state(dir_, state));
    adapter(std::string("8.8.8.8"));
    reconcile_state(context_);
    EXPECT_EQ(adapter_reads_, 0);
    EXPECT_EQ(state::load_state(dir_).value(), state);

    fs::remove(dir_ / "state.json");
    reconcile_state(context_);
    EXPECT_EQ(adapter_reads_, 0);
    EXPECT_FALSE(fs::exists(dir_ / "state.json"));
}

TEST_F(StartupReconcile, HoldsTheHelpersRunLockWhileItWorks) {
    // A helper that starts meanwhile waits, and then finds its request removed.
    EXPECT_TRUE(reconcile_holds_the_lock());
    EXPECT_TRUE(elevation::HelperRunLock::take(dir_, elevation::HelperRunLock::Wait::No));
}

// A folder at the lock's name would keep every helper from its lock: the start moves it aside and
// holds the lock over a regular file.
TEST_F(StartupReconcile, MovesAsideWhatBlocksTheHelpersLockAndHoldsIt) {
    fs::create_directories(dir_ / elevation::kHelperLockFileName / "kept");
    EXPECT_TRUE(reconcile_holds_the_lock());
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir_ / elevation::kHelperLockFileName)));
}

}  // namespace
}  // namespace veldrix::commands
