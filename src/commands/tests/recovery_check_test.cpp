#include "recovery_check.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "command_fixture.h"
#include "recovery/recovery_notice.h"
#include "service_standin.h"

namespace veldrix::commands {
namespace {

using testing::CommandTest;
using testing::Elevation;
using testing::kEthernet;
using testing::kResolver1;
using testing::kResolver2;
using Lines = std::vector<std::string>;

constexpr char kRefusal[] = "برای برداشتن DNS و بازگرداندن اینترنت، اجازه ادمین لازم است.";
const std::string kCheckLineOnService =
    "INFO DNS recovery check: current=[\"198.51.100.53\", \"198.51.100.54\"] "
    "known=[\"198.51.100.53\", \"198.51.100.54\"] state_connected=true";
const std::string kRestoringLine =
    "INFO DNS recovery: restoring AdapterDns { guid: "
    "\"{6B29FC40-CA47-1067-B31D-00DD010662DA}\", friendly_name: \"Ethernet\", name_servers: "
    "Some(\"192.168.1.1\") }";

class RecoveryCheckTest : public CommandTest {
protected:
    // Ethernet carries the service's resolvers, applied over 192.168.1.1 by a connect.
    void connect_ethernet() {
        set_servers(kEthernet, kResolver1 + "," + kResolver2);
        connected_.connected = true;
        connected_.applied = dns::AdapterDns{kEthernet.guid, "Ethernet", "192.168.1.1"};
        connected_.servers = {kResolver1, kResolver2};
        connected_.applied_at = "2026-12-14T10:00:00+00:00";
        connected_.known_servers = {kResolver1, kResolver2, "2001:db8::53"};
        write_state(connected_);
    }

    state::AppState reset_state() const {
        state::AppState reset;
        reset.known_servers = connected_.known_servers;
        return reset;
    }

    std::vector<std::string> event_messages() const {
        std::vector<std::string> messages;
        for (const auto& event : app_.events()) {
            EXPECT_EQ(event.name, "connection-recovered");
            messages.push_back(event.payload.at("message").get<std::string>());
            const nlohmann::json expected = {{"message", messages.back()}};
            EXPECT_EQ(event.payload, expected);
        }
        return messages;
    }

    std::optional<std::string> stored_notice() {
        return *context_.recovery_notice->with([](auto& slot) { return slot; });
    }

    state::AppState connected_;
};

TEST_F(RecoveryCheckTest, NoActiveConnectionReadsNothingMoreAndLogsNothing) {
    network().active_guid.reset();
    const auto outcome = recover_dns_if_needed(app_, context_);
    EXPECT_FALSE(outcome.failed);
    EXPECT_FALSE(outcome.text);
    EXPECT_TRUE(log_lines().empty());
    EXPECT_EQ(network().calls, Lines{"active_adapter"});
}

TEST_F(RecoveryCheckTest, AnUnreadableListEndsTheCheckQuietly) {
    network().get_dns_error = dns::DnsError::win32_code(5);
    const auto outcome = recover_dns_if_needed(app_, context_);
    EXPECT_FALSE(outcome.failed);
    EXPECT_FALSE(outcome.text);
    EXPECT_TRUE(log_lines().empty());
}

TEST_F(RecoveryCheckTest, AnAdapterWithoutServiceServersIsLeftAlone) {
    const auto outcome = recover_dns_if_needed(app_, context_);
    EXPECT_FALSE(outcome.failed);
    EXPECT_FALSE(outcome.text);
    EXPECT_EQ(log_lines(),
              Lines{"INFO DNS recovery check: current=[\"192.168.1.1\"] known=[\"198.51.100.53\", "
                    "\"198.51.100.54\"] state_connected=false"});
    EXPECT_EQ(system_->helper_starts, 0);
    EXPECT_TRUE(app_.events().empty());
}

TEST_F(RecoveryCheckTest, AnAutomaticAdapterShowsAnEmptyList) {
    set_servers(kEthernet, std::nullopt);
    recover_dns_if_needed(app_, context_);
    ASSERT_EQ(log_lines().size(), 1u);
    EXPECT_NE(log_lines()[0].find("current=[] known="), std::string::npos);
}

TEST_F(RecoveryCheckTest, RestoresTheStoredSnapshotAndTellsThePage) {
    connect_ethernet();
    const auto outcome = recover_dns_if_needed(app_, context_);
    const std::string notice(recovery::kDnsRemovedNotice);
    EXPECT_FALSE(outcome.failed);
    EXPECT_EQ(outcome.text, notice);
    EXPECT_EQ(servers_of(kEthernet), "192.168.1.1");
    EXPECT_EQ(read_state(), reset_state());
    EXPECT_EQ(event_messages(), Lines{notice});
    EXPECT_EQ(stored_notice(), notice);
    EXPECT_EQ(system_->flushes, 1);
    EXPECT_EQ(log_lines(),
              (Lines{"INFO DNS recovery check: current=[\"198.51.100.53\", \"198.51.100.54\"] "
                     "known=[\"198.51.100.53\", \"198.51.100.54\", \"2001:db8::53\"] "
                     "state_connected=true",
                     kRestoringLine, "INFO DNS recovery: restore completed",
                     "INFO DNS recovery: resolver cache flushed=true",
                     "INFO DNS recovery: notice emitted"}));
    EXPECT_TRUE(exchange_files().empty());
}

TEST_F(RecoveryCheckTest, WithoutAStoredSnapshotTheServiceServersAreTakenOff) {
    set_servers(kEthernet, "10.0.0.1, " + kResolver1);
    const auto outcome = recover_dns_if_needed(app_, context_);
    EXPECT_FALSE(outcome.failed);
    EXPECT_EQ(servers_of(kEthernet), "10.0.0.1");
    EXPECT_EQ(read_state(), state::AppState{});
}

TEST_F(RecoveryCheckTest, OnlyTheSnapshotOfAnotherAdapterStaysRecorded) {
    connect_ethernet();
    set_servers(testing::kWifi, kResolver1);
    activate(testing::kWifi);
    const auto outcome = recover_dns_if_needed(app_, context_);
    EXPECT_FALSE(outcome.failed);
    EXPECT_EQ(servers_of(testing::kWifi), std::nullopt);
    EXPECT_EQ(servers_of(kEthernet), kResolver1 + "," + kResolver2);
    state::AppState expected;
    expected.known_servers = connected_.known_servers;
    expected.other_adapters = {state::PendingApply{*connected_.applied, connected_.servers}};
    EXPECT_EQ(read_state(), expected);
    EXPECT_EQ(event_messages(), Lines{std::string(recovery::kDnsRemovedNotice)});
}

TEST_F(RecoveryCheckTest, ADeclinedPromptFailsAndChangesNothing) {
    connect_ethernet();
    const auto before = state_bytes();
    system_->script = {Elevation::Declined};
    const auto outcome = recover_dns_if_needed(app_, context_);
    EXPECT_TRUE(outcome.failed);
    EXPECT_EQ(outcome.text, kRefusal);
    EXPECT_EQ(state_bytes(), before);
    EXPECT_EQ(servers_of(kEthernet), kResolver1 + "," + kResolver2);
    EXPECT_TRUE(app_.events().empty());
    EXPECT_EQ(log_lines().size(), 2u);
}

TEST_F(RecoveryCheckTest, AHelperFailureGivesItsTextOrTheGeneralOne) {
    struct Case {
        Elevation elevation;
        std::optional<dns::DnsError> set_error;
        std::string text;
    };
    const std::string broken = "Win32 error 31\n<forged line>";
    const Case cases[] = {
        {Elevation::RunsHelper, dns::DnsError::win32(broken, 31),
         dns::display_text(dns::DnsError::win32(broken, 31))},
        {Elevation::FailsWithoutText, std::nullopt, "برداشتن DNS برای بازیابی اینترنت ناموفق بود."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        connect_ethernet();
        restart_log();
        const auto before = state_bytes();
        system_->script = {c.elevation};
        if (c.set_error) {
            network().set_dns_outcomes = {*c.set_error};
        }
        const auto outcome = recover_dns_if_needed(app_, context_);
        EXPECT_TRUE(outcome.failed);
        EXPECT_EQ(outcome.text, c.text);
        EXPECT_EQ(state_bytes(), before);
        EXPECT_TRUE(app_.events().empty());
        const auto lines = log_lines();
        ASSERT_EQ(lines.size(), 3u);
        std::string escaped = c.text;
        if (const auto at = escaped.find('\n'); at != std::string::npos) {
            escaped.replace(at, 1, "\\n");
        }
        EXPECT_EQ(lines[2], "ERROR DNS recovery: restore failed on Ethernet (" + kEthernet.guid +
                                "): " + escaped);
    }
}

TEST_F(RecoveryCheckTest, TwoChecksAtOnceRunTheHelperOnceAndBothTellThePage) {
    connect_ethernet();
    std::promise<void> second_waits;
    auto second_started = second_waits.get_future();
    system_->on_helper_start = [&] {
        second_started.wait();
        // Time for the second check to read state.json and queue up on dns_lock.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    };
    RecoveryOutcome first;
    RecoveryOutcome second;
    std::thread first_check([&] { first = recover_dns_if_needed(app_, context_); });
    std::thread second_check;
    // The second check reads the connected state before the first one resets it.
    while (system_->helper_starts == 0) {
        std::this_thread::yield();
    }
    second_check = std::thread([&] {
        auto copy = clone_context(context_);
        second_waits.set_value();
        second = recover_dns_if_needed(app_, copy);
    });
    first_check.join();
    second_check.join();
    EXPECT_EQ(system_->helper_starts, 1);
    const std::string notice(recovery::kDnsRemovedNotice);
    EXPECT_EQ(first.text, notice);
    EXPECT_EQ(second.text, notice);
    EXPECT_FALSE(first.failed || second.failed);
    EXPECT_EQ(event_messages(), (Lines{notice, notice}));
}

TEST(RestoreFailureText, GivesTheHelpersTextOrTheGeneralOne) {
    EXPECT_EQ(restore_failure_text(std::string("x")), "x");
    EXPECT_EQ(restore_failure_text(std::nullopt), "برداشتن DNS برای بازیابی اینترنت ناموفق بود.");
}

TEST_F(RecoveryCheckTest, TheLastNoticeReplacesAnUntakenOne) {
    notify_recovered(app_, context_, "first");
    notify_recovered(app_, context_, "second");
    EXPECT_EQ(stored_notice(), "second");
    EXPECT_EQ(event_messages(), (Lines{"first", "second"}));
}

TEST_F(RecoveryCheckTest, ABrokenNoticeLockStillEmitsTheEvent) {
    EXPECT_THROW(context_.recovery_notice->with([](auto&) { throw std::runtime_error("x"); }),
                 std::runtime_error);
    notify_recovered(app_, context_, "notice");
    EXPECT_EQ(event_messages(), Lines{"notice"});
}

// The status probe after a restore, against the local stand-in of the service.
class RecoveryProbeTest : public RecoveryCheckTest {
protected:
    void SetUp() override {
        RecoveryCheckTest::SetUp();
        start_standin();
    }
};

TEST_F(RecoveryProbeTest, AChangedAddressNamesTheCause) {
    standin_->update_account([](standin::Account& account) {
        account.allowed_ips = {{1, "203.0.113.99"}};
    });
    connect_ethernet();
    const auto outcome = recover_dns_if_needed(app_, context_);
    const std::string notice(recovery::kIpChangedNotice);
    EXPECT_EQ(outcome.text, notice);
    EXPECT_EQ(event_messages(), Lines{notice});
    EXPECT_EQ(read_state(), reset_state());
}

TEST_F(RecoveryProbeTest, AProbeAnsweredTooLateGivesTheGeneralNotice) {
    standin_->update_account([](standin::Account& account) {
        account.allowed_ips = {{1, "203.0.113.99"}};
    });
    standin::Fault late;
    late.delay = std::chrono::milliseconds(7000);
    standin_->set_fault("/api/dns/app/status/", late);
    connect_ethernet();
    const auto started = std::chrono::steady_clock::now();
    const auto outcome = recover_dns_if_needed(app_, context_);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(6500));
    EXPECT_EQ(outcome.text, std::string(recovery::kDnsRemovedNotice));
    standin_->clear_faults();
}

TEST_F(RecoveryProbeTest, ABodyThatStallsIsAbandonedToo) {
    standin_->update_account([](standin::Account& account) {
        account.allowed_ips = {{1, "203.0.113.99"}};
    });
    standin::Fault stall;
    stall.action = standin::Fault::Action::CutOff;
    stall.body = "{\"client_ip\":";
    stall.stall = true;
    standin_->set_fault("/api/dns/app/status/", stall);
    connect_ethernet();
    const auto outcome = recover_dns_if_needed(app_, context_);
    EXPECT_EQ(outcome.text, std::string(recovery::kDnsRemovedNotice));
    standin_->clear_faults();
}

}  // namespace
}  // namespace veldrix::commands
