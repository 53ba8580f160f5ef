/*
 * Tests `WindowsDnsBackend` through a `WindowsDnsApi` table of function pointers. The fixture
 * fills the table with scripted functions that record their arguments in the global `script` and
 * return what it says, so each test sets script fields, calls the backend, and checks both the
 * result and the recorded calls. `active_adapter` goes through the best-interface and adapter-list
 * functions, `get_dns` and `set_dns` through the interface DNS settings functions, and
 * `flush_dns_cache` through the resolver-cache pointer. The last tests call the system's real
 * functions and check that `to_windows_guid` maps a known GUID text field by field.
 */
#include "dns/windows_dns_backend.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "dns/platform_dns.h"
#include "fake_dns_backend.h"

namespace veldrix::dns {
namespace {

// The default script lists this GUID at index 7, which is also the best interface it reports.
const std::string kGuidText = "{6B29FC40-CA47-1067-B31D-00DD010662DA}";

// GUID has no equality operator here, so the raw bytes are compared.
bool same_guid(const GUID& left, const GUID& right) {
    return std::memcmp(&left, &right, sizeof(GUID)) == 0;
}

// What the stand-ins for the system functions are told to do and what they were given. Plain
// function pointers cannot capture, so the script is one global, reset by the fixture.
struct Script {
    // What the best-interface function returns and the index it reports; the destination field is
    // written by the call so tests can see which address was probed.
    DWORD best_interface_result = NO_ERROR;
    DWORD best_interface_index = 7;
    IPAddr best_interface_destination = 0;

    // The size each GetAdaptersAddresses call demands; the last one stays.
    std::vector<ULONG> demands{16384};
    bool always_overflow = false;  // a system that keeps asking without asking for more
    ULONG adapters_error = NO_ERROR;
    // The buffer size each adapter-list call was given, in call order; its length is the number of
    // calls.
    std::vector<ULONG> sizes_given;
    // Cleared by any call whose buffer was not 8-byte aligned or held a non-zero byte, so it shows
    // whether the backend offers a fresh zero-filled buffer each time.
    bool buffers_aligned_and_clear = true;
    struct Adapter {
        DWORD index;
        const char* name;
        const wchar_t* friendly_name;
    };
    // Index 7 carries kGuidText and the friendly name Ethernet; index 3 is there so the backend
    // must pick by index rather than take the first entry.
    std::vector<Adapter> adapters{{3, "{00000000-0000-0000-0000-000000000003}", L"Loopback"},
                                  {7, "{6B29FC40-CA47-1067-B31D-00DD010662DA}", L"Ethernet"}};

    DWORD get_settings_result = NO_ERROR;
    const wchar_t* configured_list = nullptr;
    std::vector<GUID> guids;
    // Counts free calls so tests can check that each successful read is freed once and a failed
    // one never is.
    int frees = 0;

    struct SetCall {
        ULONG version;
        ULONG64 flags;
        bool null_list;
        std::wstring list;
    };
    // Results handed to successive set calls in order; once empty, every further set call
    // succeeds.
    std::deque<DWORD> set_results;
    std::vector<SetCall> set_calls;
};
Script script;

DWORD WINAPI fake_get_best_interface(IPAddr destination, PDWORD index) {
    script.best_interface_destination = destination;
    *index = script.best_interface_index;
    return script.best_interface_result;
}

// Checks the arguments the backend must pass and records the size offered. It returns
// ERROR_BUFFER_OVERFLOW with the demanded size until the buffer is big enough, then lays the
// adapters out as consecutive entries linked through Next.
ULONG WINAPI fake_get_adapters_addresses(ULONG family, ULONG flags, PVOID reserved,
                                         PIP_ADAPTER_ADDRESSES buffer, PULONG size) {
    EXPECT_EQ(family, static_cast<ULONG>(AF_INET));
    EXPECT_EQ(flags, 0x100u);
    EXPECT_EQ(reserved, nullptr);
    // Calls are numbered by how many sizes were recorded before this one.
    const std::size_t call = script.sizes_given.size();
    script.sizes_given.push_back(*size);
    const ULONG demand = script.demands[std::min(call, script.demands.size() - 1)];
    const auto* bytes = reinterpret_cast<const unsigned char*>(buffer);
    // The alignment and zero check runs before any error return, so every buffer the backend
    // offers is inspected.
    if (reinterpret_cast<std::uintptr_t>(buffer) % 8 != 0 ||
        std::any_of(bytes, bytes + *size, [](unsigned char b) { return b != 0; })) {
        script.buffers_aligned_and_clear = false;
    }
    if (script.adapters_error != NO_ERROR) {
        return script.adapters_error;
    }
    if (*size < demand || script.always_overflow) {
        *size = demand;
        return ERROR_BUFFER_OVERFLOW;
    }
    IP_ADAPTER_ADDRESSES* previous = nullptr;
    for (std::size_t i = 0; i < script.adapters.size(); ++i) {
        // Entries go straight into the caller's buffer; only earlier entries get a Next, so the
        // last entry's Next ends the list only because the buffer arrived zero-filled.
        IP_ADAPTER_ADDRESSES* entry = buffer + i;
        entry->Length = sizeof(IP_ADAPTER_ADDRESSES);
        entry->IfIndex = script.adapters[i].index;
        entry->AdapterName = const_cast<char*>(script.adapters[i].name);
        entry->FriendlyName = const_cast<wchar_t*>(script.adapters[i].friendly_name);
        if (previous != nullptr) {
            previous->Next = entry;
        }
        previous = entry;
    }
    return NO_ERROR;
}

// Records the GUID, hands out the scripted list only on success (the list may be null), and
// returns the scripted result.
DWORD WINAPI fake_get_interface_dns_settings(GUID adapter, DnsInterfaceSettings* settings) {
    script.guids.push_back(adapter);
    EXPECT_EQ(settings->Version, 1u);
    EXPECT_EQ(settings->Flags, 0u);
    if (script.get_settings_result == NO_ERROR) {
        settings->NameServer = const_cast<wchar_t*>(script.configured_list);
    }
    return script.get_settings_result;
}

VOID WINAPI fake_free_interface_dns_settings(DnsInterfaceSettings*) {
    ++script.frees;
}

// Copies what it was given, turning a null NameServer into null_list plus an empty string so a
// null list and an empty one stay distinguishable.
DWORD WINAPI fake_set_interface_dns_settings(GUID adapter, const DnsInterfaceSettings* settings) {
    script.guids.push_back(adapter);
    script.set_calls.push_back({settings->Version, settings->Flags, settings->NameServer == nullptr,
                                settings->NameServer ? settings->NameServer : L""});
    EXPECT_EQ(settings->Domain, nullptr);
    EXPECT_EQ(settings->SearchList, nullptr);
    if (script.set_results.empty()) {
        return NO_ERROR;
    }
    const DWORD result = script.set_results.front();
    script.set_results.pop_front();
    return result;
}

// The resolver-cache flush pointer is left null; the flush tests put in their own functions.
const WindowsDnsApi kFakeApi{&fake_get_best_interface,          &fake_get_adapters_addresses,
                             &fake_get_interface_dns_settings,  &fake_set_interface_dns_settings,
                             &fake_free_interface_dns_settings, nullptr};

class WindowsDnsBackendSeam : public ::testing::Test {
protected:
    // script is global, so each test starts from a fresh copy; tests that run several cases reset
    // it again themselves.
    void SetUp() override { script = Script{}; }
    WindowsDnsBackend backend{kFakeApi};
};

TEST_F(WindowsDnsBackendSeam, ActiveAdapterIsTheBestInterfaceTowardsTheProbe) {
    auto adapter = backend.active_adapter();
    ASSERT_TRUE(adapter);
    EXPECT_EQ(*adapter, (AdapterDns{kGuidText, "Ethernet", std::nullopt}));
    // The probe address is kept as passed, and its four bytes in memory must be 8, 8, 8, 8.
    const auto* probe = reinterpret_cast<const unsigned char*>(&script.best_interface_destination);
    EXPECT_EQ(std::vector<unsigned char>(probe, probe + 4),
              (std::vector<unsigned char>{8, 8, 8, 8}));
    // One adapter-list call with the default 16384 bytes is enough when that meets the demand.
    EXPECT_EQ(script.sizes_given, std::vector<ULONG>{16384});
}

TEST_F(WindowsDnsBackendSeam, AdapterListGrowsAsOftenAsWindowsAsks) {
    // Trace: 16384 is below 20001, so the backend retries with 20001 rounded up to 20008; that is
    // below 40000, so it retries with 40000; that is below 65536, and the fourth call with 65536
    // succeeds.
    script.demands = {20001, 40000, 65536, 65536};
    auto adapter = backend.active_adapter();
    ASSERT_TRUE(adapter);
    EXPECT_EQ(adapter->guid, kGuidText);
    // Each demand rounded up to 8 bytes, in a fresh zero-filled, aligned buffer.
    EXPECT_EQ(script.sizes_given, (std::vector<ULONG>{16384, 20008, 40000, 65536}));
    EXPECT_TRUE(script.buffers_aligned_and_clear);
}

TEST_F(WindowsDnsBackendSeam, ADemandThatDoesNotGrowIsAnError) {
    // After growing from 16384 to 20000 the backend is refused again with the same demand of
    // 20000; it stops there instead of looping, so two calls are made.
    script.demands = {20000};
    script.always_overflow = true;
    auto adapter = backend.active_adapter();
    ASSERT_FALSE(adapter);
    EXPECT_EQ(adapter.error(), DnsError::win32_code(ERROR_BUFFER_OVERFLOW));
    EXPECT_EQ(script.sizes_given.size(), 2u);
}

TEST_F(WindowsDnsBackendSeam, ActiveAdapterFailures) {
    // Each failure starts from a fresh script, and each system error comes back unchanged as a
    // Win32 code.
    script.best_interface_result = ERROR_NETWORK_UNREACHABLE;
    EXPECT_EQ(backend.active_adapter().error(), DnsError::win32_code(1231));

    script = Script{};
    script.adapters_error = ERROR_NOT_ENOUGH_MEMORY;
    EXPECT_EQ(backend.active_adapter().error(), DnsError::win32_code(8));

    script = Script{};
    // A best-interface index that no listed adapter has means no active connection, not a Win32
    // error.
    script.best_interface_index = 42;
    EXPECT_EQ(backend.active_adapter().error(), DnsError::no_active_connection());
}

TEST_F(WindowsDnsBackendSeam, AdapterNamesAreRepairedOrEmpty) {
    static const wchar_t lone_surrogate[] = {L'W', L'i', 0xD800, 0};
    // The adapter name holds an invalid UTF-8 byte and the friendly name an unpaired UTF-16
    // surrogate; each bad unit is replaced by a replacement sequence rather than failing the call.
    script.adapters = {{7, "{ab\xFF}", lone_surrogate}};
    EXPECT_EQ(backend.active_adapter().value(),
              (AdapterDns{"{ab\xEF\xBF\xBD}", "Wi\xEF\xBF\xBD", std::nullopt}));
    // Null names come back as empty strings.
    script.adapters = {{7, nullptr, nullptr}};
    EXPECT_EQ(backend.active_adapter().value(), (AdapterDns{"", "", std::nullopt}));
}

TEST_F(WindowsDnsBackendSeam, GetDnsReadsTheNameServerList) {
    // Spaces around a real list are kept, while whitespace-only, empty and null lists all read as
    // no list.
    const struct {
        const wchar_t* configured;
        std::optional<std::string> expected;
    } cases[] = {
        {L" 1.1.1.1,8.8.8.8 ", " 1.1.1.1,8.8.8.8 "},
        {L" \t ", std::nullopt},
        {L"", std::nullopt},
        {nullptr, std::nullopt},
    };
    for (const auto& c : cases) {
        script = Script{};
        script.configured_list = c.configured;
        // The GUID is passed unbraced and padded with spaces; the system function must still
        // receive the same GUID that parsing the braced text gives.
        auto list = backend.get_dns(" " + kGuidText.substr(1, 36) + " ");
        ASSERT_TRUE(list);
        EXPECT_EQ(*list, c.expected);
        // The settings are freed once per successful read, whatever the list held.
        EXPECT_EQ(script.frees, 1);
        ASSERT_EQ(script.guids.size(), 1u);
        EXPECT_TRUE(
            same_guid(script.guids[0], to_windows_guid(parse_adapter_guid(kGuidText).value())));
    }
}

TEST_F(WindowsDnsBackendSeam, GetDnsFailures) {
    script.get_settings_result = ERROR_NOT_FOUND;
    EXPECT_EQ(backend.get_dns(kGuidText).error(), DnsError::win32_code(1168));
    // A failed read is never freed, so the free call follows only success.
    EXPECT_EQ(script.frees, 0);

    EXPECT_EQ(backend.get_dns("Ethernet").error(), DnsError::internal("GUID نامعتبر: Ethernet"));
    // The count is still 1 from the first call, because parsing fails before any system function
    // is called.
    EXPECT_EQ(script.guids.size(), 1u) << "a bad GUID reaches no system call";
}

TEST_F(WindowsDnsBackendSeam, SetDnsSetsTheList) {
    ASSERT_TRUE(backend.set_dns(kGuidText, "1.1.1.1,8.8.8.8"));
    ASSERT_EQ(script.set_calls.size(), 1u);
    EXPECT_EQ(script.set_calls[0].version, 1u);
    // Each set passes version 1 and flags 0x2, and the list goes through unchanged.
    EXPECT_EQ(script.set_calls[0].flags, 0x2u);
    EXPECT_FALSE(script.set_calls[0].null_list);
    EXPECT_EQ(script.set_calls[0].list, L"1.1.1.1,8.8.8.8");
}

TEST_F(WindowsDnsBackendSeam, AutomaticFallsBackToAnEmptyListWhenNullIsRefused) {
    // Automatic DNS is first asked for with a null list.
    ASSERT_TRUE(backend.set_dns(kGuidText, std::nullopt));
    ASSERT_EQ(script.set_calls.size(), 1u);
    EXPECT_TRUE(script.set_calls[0].null_list);

    script = Script{};
    // When the null list is refused with ERROR_INVALID_PARAMETER, one retry follows with an empty
    // list and the same version and flags.
    script.set_results = {ERROR_INVALID_PARAMETER, NO_ERROR};
    ASSERT_TRUE(backend.set_dns(kGuidText, std::nullopt));
    ASSERT_EQ(script.set_calls.size(), 2u);
    EXPECT_FALSE(script.set_calls[1].null_list);
    EXPECT_EQ(script.set_calls[1].list, L"");
    EXPECT_EQ(script.set_calls[1].version, 1u);
    EXPECT_EQ(script.set_calls[1].flags, 0x2u);

    script = Script{};
    // If the retry also fails, its error (5, from ERROR_ACCESS_DENIED) is returned rather than the
    // first one.
    script.set_results = {ERROR_INVALID_PARAMETER, ERROR_ACCESS_DENIED};
    EXPECT_EQ(backend.set_dns(kGuidText, std::nullopt).error(), DnsError::win32_code(5));
}

TEST_F(WindowsDnsBackendSeam, AListIsNotRetried) {
    script.set_results = {ERROR_INVALID_PARAMETER};
    // A real list refused with ERROR_INVALID_PARAMETER, which is 87, fails at once with no
    // empty-list retry.
    EXPECT_EQ(backend.set_dns(kGuidText, "1.1.1.1").error(), DnsError::win32_code(87));
    EXPECT_EQ(script.set_calls.size(), 1u);
}

TEST_F(WindowsDnsBackendSeam, MissingSettingsFunctionsAreWin32Errors) {
    WindowsDnsApi api = kFakeApi;
    // With both settings pointers null, get_dns and set_dns fail with ERROR_PROC_NOT_FOUND, while
    // active_adapter, which does not use them, still works.
    api.get_interface_dns_settings = nullptr;
    api.set_interface_dns_settings = nullptr;
    WindowsDnsBackend old_windows(api);
    EXPECT_EQ(old_windows.get_dns(kGuidText).error(), DnsError::win32_code(ERROR_PROC_NOT_FOUND));
    EXPECT_EQ(old_windows.set_dns(kGuidText, "1.1.1.1").error(),
              DnsError::win32_code(ERROR_PROC_NOT_FOUND));
    EXPECT_TRUE(old_windows.active_adapter());
}

BOOL WINAPI flush_succeeds() {
    return TRUE;
}
BOOL WINAPI flush_fails() {
    return FALSE;
}

TEST(WindowsFlush, ReportsWhetherTheCacheWasFlushed) {
    WindowsDnsApi api = kFakeApi;
    api.flush_resolver_cache = &flush_succeeds;
    // flush_dns_cache returns the function's answer, and false when there is no function to call.
    EXPECT_TRUE(flush_dns_cache(api));
    api.flush_resolver_cache = &flush_fails;
    EXPECT_FALSE(flush_dns_cache(api));
    api.flush_resolver_cache = nullptr;
    EXPECT_FALSE(flush_dns_cache(api));
}

TEST(WindowsGuid, FieldsComeFromTheTextInOrder) {
    // Data1 to Data3 take the first three groups as numbers, and Data4 takes the remaining sixteen
    // hex digits as eight bytes in text order.
    const GUID guid = to_windows_guid(parse_adapter_guid(kGuidText).value());
    EXPECT_EQ(guid.Data1, 0x6B29FC40u);
    EXPECT_EQ(guid.Data2, 0xCA47u);
    EXPECT_EQ(guid.Data3, 0x1067u);
    const unsigned char data4[8] = {0xB3, 0x1D, 0x00, 0xDD, 0x01, 0x06, 0x62, 0xDA};
    EXPECT_EQ(std::memcmp(guid.Data4, data4, 8), 0);
}

// The system's own functions (under Wine in the Windows lane).
TEST(WindowsDnsBackendSystem, ActiveAdapterIsTheAdapterOfTheRoute) {
    DWORD index = 0;
    // Asks the system for the route to the same probe the backend uses; where there is none, the
    // backend must report that exact error.
    const DWORD route = GetBestInterface(0x08080808, &index);
    auto adapter = WindowsDnsBackend().active_adapter();
    if (route != NO_ERROR) {
        EXPECT_EQ(adapter.error(), DnsError::win32_code(route));
        return;
    }
    ASSERT_TRUE(adapter) << display_text(adapter.error());
    // A real adapter name is a braced GUID that parses; active_adapter does not read DNS settings,
    // so name_servers comes back nullopt.
    EXPECT_EQ(adapter->guid.front(), '{');
    EXPECT_TRUE(parse_adapter_guid(adapter->guid)) << adapter->guid;
    EXPECT_FALSE(adapter->friendly_name.empty());
    EXPECT_EQ(adapter->name_servers, std::nullopt);
}

TEST(WindowsDnsBackendSystem, SystemsWithoutTheSettingsFunctionsGiveAWin32Error) {
    // Runs only where the system lacks the settings functions, and checks that the default backend
    // and the platform factory both report code 127 with the display text built from it.
    if (system_dns_api().get_interface_dns_settings != nullptr) {
        GTEST_SKIP() << "this system has GetInterfaceDnsSettings";
    }
    WindowsDnsBackend backend;
    EXPECT_EQ(backend.get_dns(kGuidText).error(), DnsError::win32_code(ERROR_PROC_NOT_FOUND));
    EXPECT_EQ(backend.set_dns(kGuidText, std::nullopt).error(),
              DnsError::win32_code(ERROR_PROC_NOT_FOUND));
    EXPECT_EQ(display_text(make_platform_dns_backend()->get_dns(kGuidText).error()),
              "خطای ویندوز (127): Win32 error 127");
}

// Wine's DnsFlushResolverCache is a stub whose answer means nothing: only that it is found and
// called is checked here.
TEST(WindowsDnsBackendSystem, FlushFindsTheResolverCacheFunction) {
    ASSERT_NE(system_dns_api().flush_resolver_cache, nullptr);
    (void)flush_dns_cache();
}

}  // namespace
}  // namespace veldrix::dns
