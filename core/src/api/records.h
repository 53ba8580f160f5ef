#pragma once
// The records of the service's answers. Every record reads from a JSON object (keys it lacks are
// skipped) or from a JSON array holding exactly its field values in field order. Records keep every
// field as read, also those the client itself never uses, since some go back to the page.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/result.h"

namespace veldrix::api {

// The registration state of the caller's public address.
enum class IpState { Match, Changed, Unregistered, NoSubscription, Ipv6 };

// "match", "changed", "unregistered", "no_subscription", "ipv6".
std::string_view ip_state_text(IpState state);

struct Subscription {
    std::int64_t id = 0;
    std::string plan_name;
    std::int64_t max_ips = 0;
    std::string expires_at;
    bool is_active = false;
    std::string remaining_display;

    friend bool operator==(const Subscription&, const Subscription&) = default;
};

struct AllowedIp {
    std::int64_t id = 0;
    std::string ip_address;

    friend bool operator==(const AllowedIp&, const AllowedIp&) = default;
};

// The service's resolvers, kept as sent; whether a text is an address is decided where it is used.
struct DnsServers {
    std::optional<std::string> primary;
    std::optional<std::string> secondary;

    friend bool operator==(const DnsServers&, const DnsServers&) = default;
};

struct ClientCountry {
    std::optional<std::string> code;
    std::string name;
    std::optional<bool> is_iran;

    friend bool operator==(const ClientCountry&, const ClientCountry&) = default;
};

// GET /api/dns/app/status/
struct StatusResponse {
    std::string client_ip;
    std::optional<ClientCountry> client_country;
    IpState ip_state = IpState::Match;
    std::optional<Subscription> subscription;
    std::vector<AllowedIp> allowed_ips;
    DnsServers dns_servers;

    friend bool operator==(const StatusResponse&, const StatusResponse&) = default;
};

// POST /api/dns/app/connect/
struct ConnectResponse {
    std::string detail;
    std::string registered_ip;
    std::vector<std::string> replaced_ips;  // empty when the key is absent
    std::optional<Subscription> subscription;

    friend bool operator==(const ConnectResponse&, const ConnectResponse&) = default;
};

struct AppUser {
    std::int64_t id = 0;
    std::string email;
    std::string full_name;

    friend bool operator==(const AppUser&, const AppUser&) = default;
};

// POST /api/dns/app/auth-code/exchange/
struct LoginResponse {
    std::string token;
    AppUser user;

    friend bool operator==(const LoginResponse&, const LoginResponse&) = default;
};

// GET /api/dns/app/releases/latest/
struct Release {
    std::string version;
    std::string url;
    std::string sha256;
    std::string changelog;
    bool mandatory = false;
    std::string published_at;

    friend bool operator==(const Release&, const Release&) = default;
};

// Reads a record from a parsed answer (json::parse_lenient, so a repeated key keeps its last
// value):
//     auto status = api::from_json<api::StatusResponse>(value);
// The failure names the record ("struct StatusResponse", "struct StatusResponse with 6 elements").
template <class R>
Result<R, json::ReadError> from_json(const json::Value& value);

// One reader per record, found by json::RecordReader for nested records.
Result<Subscription, json::ReadError> read_record(const json::Value& value, Subscription*);
Result<AllowedIp, json::ReadError> read_record(const json::Value& value, AllowedIp*);
Result<DnsServers, json::ReadError> read_record(const json::Value& value, DnsServers*);
Result<ClientCountry, json::ReadError> read_record(const json::Value& value, ClientCountry*);
Result<StatusResponse, json::ReadError> read_record(const json::Value& value, StatusResponse*);
Result<ConnectResponse, json::ReadError> read_record(const json::Value& value, ConnectResponse*);
Result<AppUser, json::ReadError> read_record(const json::Value& value, AppUser*);
Result<LoginResponse, json::ReadError> read_record(const json::Value& value, LoginResponse*);
Result<Release, json::ReadError> read_record(const json::Value& value, Release*);

// The value of `ip_state`: one of the five texts, or an object whose only key is one of them with a
// null value.
Result<IpState, json::ReadError> read_ip_state(const json::Value& value);

template <class R>
Result<R, json::ReadError> from_json(const json::Value& value) {
    return read_record(value, static_cast<R*>(nullptr));
}

}  // namespace veldrix::api
