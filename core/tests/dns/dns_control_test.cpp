/*
 * Tests the DNS control layer against FakeDnsBackend, which keeps server lists by GUID, an active
 * adapter, a record of calls and errors that can be injected. dns_apply reads the active adapter's
 * list and checks that it is still the adapter the caller chose. It then writes the trimmed
 * service list and returns an AppliedDns holding the snapshot to restore and the list as read. If
 * the write fails, dns_apply writes the list it read back to the adapter. The other tests cover
 * splitting lists, checking whether service servers are in use, validating stored snapshots and
 * choosing which snapshot to keep.
 */
#include "dns/dns_control.h"

#include <gtest/gtest.h>

#include "fake_dns_backend.h"

namespace veldrix::dns {
namespace {

using Servers = std::vector<std::string>;

// The backend is built from an adapter and its current list, where nullopt stands for automatic
// DNS.
const AdapterDns kEthernet{"{6B29FC40-CA47-1067-B31D-00DD010662DA}", "Ethernet", std::nullopt};
const AdapterDns kWifi{"{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}", "Wi-Fi", std::nullopt};
// Set failures are compared by value, so this same error must come back unchanged from dns_apply.
const DnsError kSetFailure = DnsError::win32_code(5);

TEST(SplitServers, CutsAtCommasBlanksAndSemicolonsAndTrims) {
    const struct {
        const char* list;
        Servers expected;
    } cases[] = {
        {" 1.1.1.1 ,8.8.8.8;; 9.9.9.9 ", {"1.1.1.1", "8.8.8.8", "9.9.9.9"}},
        {"", {}},
        {"   ", {}},
        {",;, ;", {}},
        {"1.1.1.1\t8.8.8.8", {"1.1.1.1\t8.8.8.8"}},
        {"\t1.1.1.1\n,1.1.1.1", {"1.1.1.1", "1.1.1.1"}},
        {"8.8.8.8,1.1.1.1", {"8.8.8.8", "1.1.1.1"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(split_servers(c.list), c.expected) << "list: \"" << c.list << '"';
    }
}

TEST(SplitServers, TrimsUnicodeWhiteSpace) {
    // U+00A0 no-break space and U+3000 ideographic space around the address.
    EXPECT_EQ(split_servers("\xC2\xA0"
                            "1.1.1.1"
                            "\xE3\x80\x80"),
              Servers{"1.1.1.1"});
}

TEST(DnsApply, SetsTheTrimmedListAndSnapshotsThePreviousOne) {
    // The fields are the list the backend starts with, what the caller asks for, the exact string
    // written and the list the snapshot records. The cases expect the snapshot to become automatic
    // only when the current tokens equal the service tokens in any order and with the same counts.
    const struct {
        std::optional<std::string> current;
        Servers service;
        std::string set;
        std::optional<std::string> snapshot;
    } cases[] = {
        {std::nullopt, {" 1.1.1.1 ", "8.8.8.8"}, "1.1.1.1,8.8.8.8", std::nullopt},
        {"192.168.1.1", {"1.1.1.1", "", "  ", "8.8.8.8"}, "1.1.1.1,8.8.8.8", "192.168.1.1"},
        // Already the service's servers, in another order and spelling: restore means automatic.
        {"8.8.8.8, 1.1.1.1", {"1.1.1.1", "8.8.8.8"}, "1.1.1.1,8.8.8.8", std::nullopt},
        // The same tokens but not as often: the list stays as it was.
        {"1.1.1.1,1.1.1.1", {"1.1.1.1"}, "1.1.1.1", "1.1.1.1,1.1.1.1"},
        {"1.1.1.1", {"1.1.1.1", "8.8.8.8"}, "1.1.1.1,8.8.8.8", "1.1.1.1"},
        // The previous list is kept exactly as the system gave it.
        {" 10.0.0.1 ;10.0.0.2", {"1.1.1.1"}, "1.1.1.1", " 10.0.0.1 ;10.0.0.2"},
    };
    for (const auto& c : cases) {
        FakeDnsBackend backend(kEthernet, c.current);
        auto applied = dns_apply(backend, kEthernet.guid, c.service);
        ASSERT_TRUE(applied) << "current: " << c.current.value_or("(automatic)");
        // The second member is the list exactly as read, kept apart from the snapshot.
        EXPECT_EQ(*applied,
                  (AppliedDns{{kEthernet.guid, kEthernet.friendly_name, c.snapshot}, c.current}));
        // A successful apply makes exactly one write.
        EXPECT_EQ(backend.set_calls,
                  (std::vector<FakeDnsBackend::SetCall>{{kEthernet.guid, c.set}}));
        EXPECT_EQ(backend.lists[kEthernet.guid], c.set);
    }
}

TEST(DnsApply, BlankServersFailBeforeTheAdapterIsAsked) {
    // An empty list and a list of blank entries both count as having no servers.
    for (const Servers& service : {Servers{}, Servers{"", " ", "\t"}}) {
        FakeDnsBackend backend(kEthernet, "192.168.1.1");
        auto snapshot = dns_apply(backend, kEthernet.guid, service);
        ASSERT_FALSE(snapshot);
        EXPECT_EQ(snapshot.error(), DnsError::internal("سرور DNS نامعتبر است"));
        // calls records every backend call, so its staying empty shows the check runs before
        // anything is read.
        EXPECT_TRUE(backend.calls.empty());
    }
}

TEST(DnsApply, ReadFailuresChangeNothing) {
    // A backend built without an adapter has none active, which is reported as no active
    // connection.
    FakeDnsBackend no_adapter;
    auto missing = dns_apply(no_adapter, kEthernet.guid, {"1.1.1.1"});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), DnsError::no_active_connection());

    FakeDnsBackend unreadable(kEthernet, "192.168.1.1");
    // A failing read stops dns_apply before any write.
    unreadable.get_dns_error = DnsError::win32_code(87);
    auto failed = dns_apply(unreadable, kEthernet.guid, {"1.1.1.1"});
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), DnsError::win32_code(87));
    EXPECT_TRUE(unreadable.set_calls.empty());
}

TEST(DnsApply, ChangesNothingWhenAnotherAdapterIsActive) {
    // The network switched, or the adapter left, after the caller chose the adapter.
    FakeDnsBackend backend(kEthernet, "192.168.1.1");
    backend.add_adapter(kWifi.guid, kWifi.friendly_name, "10.0.0.1");
    // Ethernet still exists, but Wi-Fi is now active, so the GUID no longer matches and both lists
    // must stay as they were.
    backend.active_guid = kWifi.guid;
    auto applied = dns_apply(backend, kEthernet.guid, {"1.1.1.1"});
    ASSERT_FALSE(applied);
    EXPECT_EQ(applied.error(), DnsError::adapter_changed());
    EXPECT_TRUE(backend.set_calls.empty());
    EXPECT_EQ(backend.lists[kEthernet.guid], "192.168.1.1");
    EXPECT_EQ(backend.lists[kWifi.guid], "10.0.0.1");
}

TEST(DnsApply, FailedSetLeavesTheAdapterAsItWasFound) {
    const std::optional<std::string> found[] = {
        "192.168.1.1",
        std::nullopt,
        // Already the service's servers, whose snapshot is automatic: the rollback keeps them.
        "1.1.1.1",
        " 1.1.1.1; ",
    };
    for (const auto& current : found) {
        FakeDnsBackend backend(kEthernet, current);
        // The outcomes apply to successive set calls in order, and a call past the end succeeds,
        // as the restored list below shows.
        backend.set_dns_outcomes = {kSetFailure};
        auto applied = dns_apply(backend, kEthernet.guid, {"1.1.1.1"});
        ASSERT_FALSE(applied);
        EXPECT_EQ(applied.error(), kSetFailure);
        // The two writes are the failed apply and then the rollback.
        ASSERT_EQ(backend.set_calls.size(), 2u);
        EXPECT_EQ(backend.set_calls[1], (FakeDnsBackend::SetCall{kEthernet.guid, current}));
        EXPECT_EQ(backend.lists[kEthernet.guid], current);
    }
}

TEST(DnsApply, FailedRollbackStillReportsTheFirstError) {
    FakeDnsBackend backend(kEthernet, "192.168.1.1");
    // The rollback fails too, but the error returned is still the one from the apply.
    backend.set_dns_outcomes = {kSetFailure, DnsError::win32_code(1168)};
    auto snapshot = dns_apply(backend, kEthernet.guid, {"1.1.1.1"});
    ASSERT_FALSE(snapshot);
    EXPECT_EQ(snapshot.error(), kSetFailure);
    EXPECT_EQ(backend.set_calls.size(), 2u);
}

TEST(DnsApplied, TrueWhenTheListSharesAServiceServer) {
    const struct {
        std::optional<std::string> current;
        Servers service;
        bool applied;
    } cases[] = {
        {"1.1.1.1,10.0.0.1", {"10.0.0.1"}, true},
        {std::nullopt, {"10.0.0.1"}, false},
        {"1.1.1.1", {}, false},
        {"1.1.1.1", {" ", ""}, false},
        {"1.1.1.1", {"8.8.8.8"}, false},
        // An entry naming several addresses counts as several.
        {"9.9.9.9", {"8.8.8.8 9.9.9.9"}, true},
        {"1.1.1.1; 8.8.8.8", {" 8.8.8.8 "}, true},
        {"10.0.0.10", {"10.0.0.1"}, false},
    };
    for (const auto& c : cases) {
        FakeDnsBackend backend(kEthernet, c.current);
        auto applied = dns_applied(backend, c.service);
        ASSERT_TRUE(applied);
        EXPECT_EQ(*applied, c.applied) << "current: " << c.current.value_or("(automatic)");
        // dns_applied only reads and never writes.
        EXPECT_TRUE(backend.set_calls.empty());
    }
}

TEST(DnsApplied, PassesReadFailuresOn) {
    FakeDnsBackend backend(kEthernet, "1.1.1.1");
    // The error from finding the active adapter is passed on unchanged.
    backend.active_adapter_error = DnsError::win32_code(1231);
    auto applied = dns_applied(backend, {"1.1.1.1"});
    ASSERT_FALSE(applied);
    EXPECT_EQ(applied.error(), DnsError::win32_code(1231));
}

TEST(ContainsAnyServer, ComparesTrimmedEntriesExactly) {
    const struct {
        Servers list;
        Servers service;
        bool contains;
    } cases[] = {
        {{"1.1.1.1", " 10.0.0.1 "}, {"10.0.0.1"}, true},
        {{"1.1.1.1"}, {" 1.1.1.1\t"}, true},
        {{"1.1.1.1"}, {"1.1.1.2"}, false},
        {{}, {"1.1.1.1"}, false},
        {{"1.1.1.1"}, {}, false},
        {{"fe80::A"}, {"fe80::a"}, false},
        // A blank entry is no server, whatever the other list holds.
        {{" "}, {""}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(contains_any_server(c.list, c.service), c.contains);
    }
}

TEST(SnapshotIsValid, AcceptsOnlyAddressListsOrAutomatic) {
    const struct {
        std::optional<std::string> list;
        bool valid;
    } cases[] = {
        {std::nullopt, true},
        {"1.1.1.1, 8.8.8.8", true},
        {"fe80::1", true},
        {"2001:db8::1,1.1.1.1", true},
        {"1.1.1.1;8.8.8.8", false},
        {"", false},
        {" , ", false},
        {"1.1.1.1:53", false},
        {"fe80::1%eth0", false},
        {"1.1.1.1\t8.8.8.8", false},
        {"dns.example.com", false},
        {"1.1.1.1,256.1.1.1", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(snapshot_is_valid({kEthernet.guid, "Ethernet", c.list}), c.valid)
            << "list: " << c.list.value_or("(automatic)");
    }
}

TEST(SnapshotWithoutServers, KeepsTheOtherServersInOrder) {
    // Service servers are removed from the current entries after both sides are trimmed, blanks
    // are dropped and the rest is joined by commas. When nothing is left, the result is automatic.
    EXPECT_EQ(snapshot_without_servers(kEthernet, {"10.0.0.1", " 1.1.1.1", "192.168.1.1 ", " "},
                                       {"1.1.1.1 "}),
              (AdapterDns{kEthernet.guid, "Ethernet", "10.0.0.1,192.168.1.1"}));
    EXPECT_EQ(snapshot_without_servers(kEthernet, {"1.1.1.1", "8.8.8.8"}, {"8.8.8.8", "1.1.1.1"}),
              (AdapterDns{kEthernet.guid, "Ethernet", std::nullopt}));
    EXPECT_EQ(snapshot_without_servers(kEthernet, {}, {"1.1.1.1"}),
              (AdapterDns{kEthernet.guid, "Ethernet", std::nullopt}));
}

TEST(ChooseSnapshot, TakesTheStoredSnapshotOnlyWhenItIsSound) {
    const Servers current{"1.1.1.1", "192.168.1.1"};
    const Servers service{"1.1.1.1"};
    const AdapterDns from_current{kEthernet.guid, "Ethernet", "192.168.1.1"};
    const struct {
        const char* name;
        std::optional<AdapterDns> stored;
        AdapterDns chosen;
    } cases[] = {
        {"same adapter, valid", AdapterDns{kEthernet.guid, "Old name", "10.0.0.1, 10.0.0.2"},
         AdapterDns{kEthernet.guid, "Old name", "10.0.0.1, 10.0.0.2"}},
        {"automatic", AdapterDns{kEthernet.guid, "Old name", std::nullopt},
         AdapterDns{kEthernet.guid, "Old name", std::nullopt}},
        {"none stored", std::nullopt, from_current},
        {"another adapter",
         AdapterDns{"{00000000-0000-0000-0000-000000000001}", "Wi-Fi", "10.0.0.1"}, from_current},
        // Valid and for this adapter: only the service server in it refuses it.
        {"holds a service server", AdapterDns{kEthernet.guid, "Ethernet", "10.0.0.1, 1.1.1.1"},
         from_current},
        {"not valid", AdapterDns{kEthernet.guid, "Ethernet", "10.0.0.1;10.0.0.2"}, from_current},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(choose_snapshot(c.stored, kEthernet, current, service), c.chosen) << c.name;
    }
    // With nothing stored and only service servers current, the snapshot built is automatic.
    EXPECT_EQ(choose_snapshot(std::nullopt, kEthernet, {"1.1.1.1"}, service),
              (AdapterDns{kEthernet.guid, "Ethernet", std::nullopt}));
}

}  // namespace
}  // namespace veldrix::dns
