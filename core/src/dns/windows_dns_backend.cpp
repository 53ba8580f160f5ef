#include "dns/windows_dns_backend.h"

#include <algorithm>
#include <vector>

#include "common/platform.h"
#include "common/text.h"

namespace veldrix::dns {

namespace {

// 8.8.8.8 in network byte order: every byte is 8, so the order does not matter.
constexpr IPAddr kRouteProbe = 0x08080808;
// 16384 bytes, that is 2048 eight-byte units of the buffer below.
constexpr ULONG kInitialAdapterBuffer = 16384;

template <class Function>
Function system_function(const wchar_t* library, const char* name) {
    // No FreeLibrary follows, so the looked-up function stays loaded for the rest of the run. A
    // missing library or a missing name gives null.
    HMODULE module = LoadLibraryExW(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == nullptr) {
        return nullptr;
    }
    // The cast goes through void* to turn GetProcAddress's generic pointer into the table field's
    // exact type.
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

WindowsDnsApi load_system_dns_api() {
    WindowsDnsApi api{};
    api.get_best_interface = &GetBestInterface;
    api.get_adapters_addresses = &GetAdaptersAddresses;
    // decltype of each field gives system_function the exact pointer type that the field needs.
    api.get_interface_dns_settings = system_function<decltype(api.get_interface_dns_settings)>(
        L"iphlpapi.dll", "GetInterfaceDnsSettings");
    api.set_interface_dns_settings = system_function<decltype(api.set_interface_dns_settings)>(
        L"iphlpapi.dll", "SetInterfaceDnsSettings");
    api.free_interface_dns_settings = system_function<decltype(api.free_interface_dns_settings)>(
        L"iphlpapi.dll", "FreeInterfaceDnsSettings");
    api.flush_resolver_cache =
        system_function<decltype(api.flush_resolver_cache)>(L"dnsapi.dll", "DnsFlushResolverCache");
    return api;
}

std::string utf8_from_wide(const wchar_t* wide) {
    // A null wide string becomes an empty string rather than being converted.
    return wide != nullptr ? platform::from_wide(wide) : std::string();
}

// Version 1 with the given flags; every other field is zeroed, so Domain, NameServer and the
// others start null.
DnsInterfaceSettings name_server_settings(ULONG64 flags) {
    DnsInterfaceSettings settings{};
    settings.Version = kDnsInterfaceSettingsVersion1;
    settings.Flags = flags;
    return settings;
}

}  // namespace

const WindowsDnsApi& system_dns_api() {
    // A function-local static is set up once, on the first call, and every later call reuses it.
    static const WindowsDnsApi api = load_system_dns_api();
    return api;
}

GUID to_windows_guid(const AdapterGuid& guid) {
    GUID out{};
    out.Data1 = guid.data1;
    out.Data2 = guid.data2;
    out.Data3 = guid.data3;
    for (std::size_t i = 0; i < guid.data4.size(); ++i) {
        // data4 holds the GUID's last eight bytes, copied one by one.
        out.Data4[i] = guid.data4[i];
    }
    return out;
}

bool flush_dns_cache(const WindowsDnsApi& api) {
    // A null pointer means the system lacks the function, and that gives false without a call.
    return api.flush_resolver_cache != nullptr && api.flush_resolver_cache() != FALSE;
}

Result<AdapterDns, DnsError> WindowsDnsBackend::active_adapter() {
    DWORD index = 0;
    // The index of the interface that the system would use to reach the probe address is the one
    // matched below.
    if (const DWORD result = api_.get_best_interface(kRouteProbe, &index); result != NO_ERROR) {
        return fail(DnsError::win32_code(result));
    }

    // 8-byte units keep the adapter records aligned.
    std::vector<std::uint64_t> buffer(kInitialAdapterBuffer / 8);
    ULONG size = kInitialAdapterBuffer;
    while (true) {
        // Kept so that the size the system asks for can be compared with what it was given.
        const ULONG passed = size;
        const ULONG result = api_.get_adapters_addresses(
            AF_INET, GAA_FLAG_INCLUDE_ALL_INTERFACES, nullptr,
            reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
        if (result == NO_ERROR) {
            break;
        }
        // Windows may ask again and again while adapters come and go, but a demand that is not
        // above what it was given would repeat forever.
        if (result != ERROR_BUFFER_OVERFLOW || size <= passed) {
            return fail(DnsError::win32_code(result));
        }
        // For example, a demand of 20000 bytes gives (20000 + 7) / 8 = 2500 units, so size becomes
        // 20000. max keeps the buffer from ever shrinking, and assign zeroes it.
        buffer.assign(std::max<std::size_t>(buffer.size(), (std::size_t{size} + 7) / 8), 0);
        size = static_cast<ULONG>(buffer.size() * 8);
    }

    // The adapter records form a list linked by Next inside the buffer. The first one with the
    // best route's index is returned, with AdapterName repaired to valid UTF-8.
    for (auto* adapter = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer.data());
         adapter != nullptr; adapter = adapter->Next) {
        if (adapter->IfIndex == index) {
            return AdapterDns{
                adapter->AdapterName ? text::repair_utf8(adapter->AdapterName) : std::string(),
                utf8_from_wide(adapter->FriendlyName), std::nullopt};
        }
    }
    // The best route's interface is missing from the IPv4 adapter list.
    return fail(DnsError::no_active_connection());
}

Result<std::optional<std::string>, DnsError> WindowsDnsBackend::get_dns(std::string_view guid) {
    auto parsed = parse_adapter_guid(guid);
    if (!parsed) {
        return fail(std::move(parsed).error());
    }
    // Both functions are required before the call, so that settings the system filled in can
    // always be freed.
    if (api_.get_interface_dns_settings == nullptr || api_.free_interface_dns_settings == nullptr) {
        return fail(DnsError::win32_code(ERROR_PROC_NOT_FOUND));
    }
    DnsInterfaceSettings settings = name_server_settings(0);
    if (const DWORD result = api_.get_interface_dns_settings(to_windows_guid(*parsed), &settings);
        result != NO_ERROR) {
        return fail(DnsError::win32_code(result));
    }
    // Copied before the free, because NameServer points into memory that
    // free_interface_dns_settings releases.
    std::string list = utf8_from_wide(settings.NameServer);
    api_.free_interface_dns_settings(&settings);
    if (text::trim(list).empty()) {
        return std::optional<std::string>();
    }
    return std::optional<std::string>(std::move(list));
}

Status<DnsError> WindowsDnsBackend::set_dns(std::string_view guid,
                                            const std::optional<std::string>& servers) {
    auto parsed = parse_adapter_guid(guid);
    if (!parsed) {
        return fail(std::move(parsed).error());
    }
    if (api_.set_interface_dns_settings == nullptr) {
        return fail(DnsError::win32_code(ERROR_PROC_NOT_FOUND));
    }
    const GUID adapter = to_windows_guid(*parsed);
    // Only the name-server flag is set, so only NameServer is marked to be changed.
    DnsInterfaceSettings settings = name_server_settings(kDnsSettingNameServer);
    // The list must outlive both set calls, because NameServer points into its buffer.
    std::wstring list;
    if (servers) {
        list = platform::to_wide(*servers);
        settings.NameServer = list.data();
    }
    DWORD result = api_.set_interface_dns_settings(adapter, &settings);
    // With no servers, NameServer is still null from name_server_settings, and that null is what
    // some systems refuse.
    if (!servers && result == ERROR_INVALID_PARAMETER) {
        // Some systems refuse a null list for automatic DNS but take an empty one.
        settings.NameServer = list.data();
        result = api_.set_interface_dns_settings(adapter, &settings);
    }
    if (result != NO_ERROR) {
        return fail(DnsError::win32_code(result));
    }
    return {};
}

}  // namespace veldrix::dns
