#pragma once
// DnsBackend on the Windows IP Helper API. Windows only.
//
// GetInterfaceDnsSettings, SetInterfaceDnsSettings and FreeInterfaceDnsSettings exist from
// Windows 10 2004 on (Wine lacks them), so they are resolved at run time: on a system without them
// reading and setting fail with a Win32 error (ERROR_PROC_NOT_FOUND) instead of the program failing
// to start. Every system function sits in a table, so the backend's own logic can be driven by
// stand-ins.

// In this order: winsock2 before windows, both before the IP Helper.
#include <winsock2.h>

#include <windows.h>

#include <iphlpapi.h>

#include <optional>
#include <string>
#include <string_view>

#include "dns/adapter_guid.h"
#include "dns/dns_backend.h"

namespace veldrix::dns {

// DNS_INTERFACE_SETTINGS of netioapi.h, version 1 (declared here: mingw-w64's headers lack it).
struct DnsInterfaceSettings {
    ULONG Version;
    ULONG64 Flags;
    PWSTR Domain;
    PWSTR NameServer;
    PWSTR SearchList;
    ULONG RegistrationEnabled;
    ULONG RegisterAdapterName;
    ULONG EnableLLMNR;
    ULONG QueryAdapterName;
    PWSTR ProfileNameServer;
};
inline constexpr ULONG kDnsInterfaceSettingsVersion1 = 1;
inline constexpr ULONG64 kDnsSettingNameServer = 0x2;

struct WindowsDnsApi {
    DWORD(WINAPI* get_best_interface)(IPAddr destination, PDWORD index);
    ULONG(WINAPI* get_adapters_addresses)
    (ULONG family, ULONG flags, PVOID reserved, PIP_ADAPTER_ADDRESSES addresses, PULONG size);
    // Null where the system lacks them.
    DWORD(WINAPI* get_interface_dns_settings)(GUID adapter, DnsInterfaceSettings* settings);
    DWORD(WINAPI* set_interface_dns_settings)(GUID adapter, const DnsInterfaceSettings* settings);
    VOID(WINAPI* free_interface_dns_settings)(DnsInterfaceSettings* settings);
    BOOL(WINAPI* flush_resolver_cache)();
};

// The system's functions; the run-time ones looked up once, in System32 only.
const WindowsDnsApi& system_dns_api();

GUID to_windows_guid(const AdapterGuid& guid);

// DnsFlushResolverCache; false when it fails or the system lacks it.
bool flush_dns_cache(const WindowsDnsApi& api);

class WindowsDnsBackend : public DnsBackend {
public:
    WindowsDnsBackend() : api_(system_dns_api()) {}
    explicit WindowsDnsBackend(const WindowsDnsApi& api) : api_(api) {}

    // The adapter that carries the best route to 8.8.8.8, among the IPv4 adapters.
    Result<AdapterDns, DnsError> active_adapter() override;
    // A list of only white space reads as absent; any other list is returned untrimmed.
    Result<std::optional<std::string>, DnsError> get_dns(std::string_view guid) override;
    // Automatic DNS is a null list; a system that refuses that (ERROR_INVALID_PARAMETER) gets an
    // empty list instead.
    Status<DnsError> set_dns(std::string_view guid,
                             const std::optional<std::string>& servers) override;

private:
    WindowsDnsApi api_;
};

}  // namespace veldrix::dns
