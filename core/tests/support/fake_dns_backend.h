#pragma once
// An in-memory DnsBackend for tests: a set of adapters, one of them active, whose calls are
// recorded and whose failures can be scripted.

#include <deque>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "dns/dns_backend.h"

namespace veldrix::dns {

class FakeDnsBackend : public DnsBackend {
public:
    struct SetCall {
        std::string guid;
        std::optional<std::string> servers;
        friend bool operator==(const SetCall&, const SetCall&) = default;
    };

    FakeDnsBackend() = default;
    // One adapter, active, with its configured list.
    FakeDnsBackend(const AdapterDns& adapter, std::optional<std::string> servers) {
        add_adapter(adapter.guid, adapter.friendly_name, std::move(servers));
        active_guid = adapter.guid;
    }

    void add_adapter(std::string guid, std::string friendly_name,
                     std::optional<std::string> servers) {
        friendly_names[guid] = std::move(friendly_name);
        lists[std::move(guid)] = std::move(servers);
    }

    // The network. An active_guid that names no adapter means no active connection.
    std::optional<std::string> active_guid;
    std::map<std::string, std::string> friendly_names;
    std::map<std::string, std::optional<std::string>> lists;

    // Scripted failures. set_dns takes one outcome per call from the front (nullopt succeeds);
    // once they are used up, calls succeed.
    std::optional<DnsError> active_adapter_error;
    std::optional<DnsError> get_dns_error;
    std::deque<std::optional<DnsError>> set_dns_outcomes;

    // What was asked, in order: "active_adapter", "get_dns", "set_dns".
    std::vector<std::string> calls;
    std::vector<SetCall> set_calls;

    Result<AdapterDns, DnsError> active_adapter() override {
        calls.push_back("active_adapter");
        if (active_adapter_error) {
            return fail(*active_adapter_error);
        }
        if (!active_guid || !lists.count(*active_guid)) {
            return fail(DnsError::no_active_connection());
        }
        return AdapterDns{*active_guid, friendly_names[*active_guid], std::nullopt};
    }

    Result<std::optional<std::string>, DnsError> get_dns(std::string_view guid) override {
        calls.push_back("get_dns");
        if (get_dns_error) {
            return fail(*get_dns_error);
        }
        const auto found = lists.find(std::string(guid));
        if (found == lists.end()) {
            return fail(DnsError::win32_code(kWin32ErrorNotFound));
        }
        return found->second;
    }

    // A failed call changes nothing; an unknown adapter fails with ERROR_NOT_FOUND, as on Windows.
    Status<DnsError> set_dns(std::string_view guid,
                             const std::optional<std::string>& servers) override {
        calls.push_back("set_dns");
        set_calls.push_back({std::string(guid), servers});
        if (!set_dns_outcomes.empty()) {
            std::optional<DnsError> outcome = std::move(set_dns_outcomes.front());
            set_dns_outcomes.pop_front();
            if (outcome) {
                return fail(std::move(*outcome));
            }
        }
        const auto found = lists.find(std::string(guid));
        if (found == lists.end()) {
            return fail(DnsError::win32_code(kWin32ErrorNotFound));
        }
        found->second = servers;
        return {};
    }
};

// Readable values in test failure messages.
inline void PrintTo(const DnsError& error, std::ostream* out) {
    *out << "DnsError(" << static_cast<int>(error.kind) << ", \"" << error.message << "\", "
         << error.code << ")";
}
inline void PrintTo(const AdapterDns& adapter, std::ostream* out) {
    *out << debug_text(adapter);
}

}  // namespace veldrix::dns
