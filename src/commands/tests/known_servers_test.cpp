#include "known_servers.h"

#include <gtest/gtest.h>

#include <thread>

#include "command_fixture.h"

namespace veldrix::commands {
namespace {

using testing::CommandTest;
using testing::kResolver1;
using testing::kResolver2;
using Servers = std::vector<std::string>;

TEST(KnownDnsServers, JoinsServersKnownAndBuiltInSortedOnce) {
    state::AppState state;
    state.servers = {"9.9.9.9", "1.1.1.1"};
    state.known_servers = {"9.9.9.9", "8.8.8.8"};
    EXPECT_EQ(known_dns_servers(state),
              (Servers{"1.1.1.1", kResolver1, kResolver2, "8.8.8.8", "9.9.9.9"}));
}

TEST(KnownDnsServers, AnEmptyStateStillGivesTheBuiltInResolvers) {
    EXPECT_EQ(known_dns_servers({}), (Servers{kResolver1, kResolver2}));
}

TEST(KnownDnsServers, ComparesBytesWithoutTrimming) {
    state::AppState state;
    state.known_servers = {" 1.1.1.1", "1.1.1.1"};
    EXPECT_EQ(known_dns_servers(state), (Servers{" 1.1.1.1", "1.1.1.1", kResolver1, kResolver2}));
}

TEST(CollectIpServers, KeepsAddressesAsGivenAndDropsTheRest) {
    struct Case {
        std::optional<std::string> primary;
        std::optional<std::string> secondary;
        Servers expected;
    };
    const Case cases[] = {
        {"1.1.1.1", "2.2.2.2", {"1.1.1.1", "2.2.2.2"}},
        {std::nullopt, "2.2.2.2", {"2.2.2.2"}},
        {" 1.1.1.1\t", std::nullopt, {" 1.1.1.1\t"}},
        {"2001:db8::53", "", {"2001:db8::53"}},
        {"dns.example", "1.1.1.01", {}},
        {std::nullopt, std::nullopt, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(collect_ip_servers(c.primary, c.secondary), c.expected)
            << c.primary.value_or("(none)") << " / " << c.secondary.value_or("(none)");
    }
}

class RememberKnownServersTest : public CommandTest {};

TEST_F(RememberKnownServersTest, AppendsNewServersOnceAndKeepsTheRest) {
    state::AppState stored;
    stored.connected = true;
    stored.servers = {"1.1.1.1"};
    stored.applied_at = "2026-01-01T00:00:00+00:00";
    stored.known_servers = {"1.1.1.1"};
    write_state(stored);
    remember_known_servers(context_, {"2.2.2.2", "1.1.1.1", "2.2.2.2"});
    auto expected = stored;
    expected.known_servers = {"1.1.1.1", "2.2.2.2"};
    EXPECT_EQ(read_state(), expected);
}

TEST_F(RememberKnownServersTest, WritesNothingWhenAllAreKnown) {
    state::AppState stored;
    stored.known_servers = {"1.1.1.1"};
    write_state(stored);
    const auto path = data_dir_ / "state.json";
    const auto old_time = std::filesystem::last_write_time(path) - std::chrono::hours(1);
    std::filesystem::last_write_time(path, old_time);
    remember_known_servers(context_, {"1.1.1.1"});
    EXPECT_EQ(std::filesystem::last_write_time(path), old_time);
}

TEST_F(RememberKnownServersTest, AMissingStateFileGetsTheDefaultStateWithTheServers) {
    remember_known_servers(context_, {"1.1.1.1"});
    state::AppState expected;
    expected.known_servers = {"1.1.1.1"};
    EXPECT_EQ(read_state(), expected);
}

TEST_F(RememberKnownServersTest, AnEmptyListDoesNotWaitForTheDnsLock) {
    std::lock_guard held(*context_.dns_lock);
    remember_known_servers(context_, {});
    EXPECT_FALSE(std::filesystem::exists(data_dir_ / "state.json"));
}

TEST_F(RememberKnownServersTest, WaitsForTheDnsLock) {
    std::unique_lock held(*context_.dns_lock);
    std::thread remembering([&] { remember_known_servers(context_, {"1.1.1.1"}); });
    // While the lock is held nothing may be written; the check after release shows it ran.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(std::filesystem::exists(data_dir_ / "state.json"));
    held.unlock();
    remembering.join();
    EXPECT_EQ(read_state().known_servers, Servers{"1.1.1.1"});
}

}  // namespace
}  // namespace veldrix::commands
