#pragma once
// The stand-in's account: one user, their subscription, registered addresses and what the service
// knows about the caller. Its JSON is written here by hand, in the service's own shapes, and never
// through the client's records, so a mismatch between the two shows in the tests.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace veldrix::standin {

using Json = nlohmann::ordered_json;

struct User {
    std::int64_t id = 1;
    std::string email = "user@example.com";
    std::string full_name = "کاربر آزمایشی";
};

struct Subscription {
    std::int64_t id = 7;
    std::string plan_name = "اشتراک ماهانه";
    std::int64_t max_ips = 2;
    std::string expires_at = "2030-01-01T00:00:00Z";
    bool is_active = true;
    std::string remaining_display = "۳۰ روز";
};

struct AllowedIp {
    std::int64_t id = 0;
    std::string ip_address;
};

struct Country {
    std::optional<std::string> code = "IR";
    std::string name = "Iran";
    std::optional<bool> is_iran = true;
};

struct Release {
    std::string version;
    std::string url;
    std::string sha256;
    std::string changelog;
    bool mandatory = false;
    std::string published_at;
};

struct Account {
    User user;
    std::optional<Subscription> subscription = Subscription{};
    std::vector<AllowedIp> allowed_ips;
    // The caller's public address as the service sees it.
    std::string client_ip = "203.0.113.10";
    std::optional<Country> client_country = Country{};
    std::optional<std::string> dns_primary = "198.51.100.53";
    std::optional<std::string> dns_secondary = "198.51.100.54";
    // The release the service offers; none answers 204.
    std::optional<Release> release;
    std::int64_t next_allowed_ip_id = 1;
};

// "match", "changed", "unregistered", "no_subscription" or "ipv6" for the current caller.
std::string ip_state(const Account& account);

struct Registration {
    std::string registered_ip;
    std::vector<std::string> replaced_ips;
    bool already_registered = false;
};
// Registers `ip`, first dropping the entries named in `previous_ips`, then the oldest entries while
// the subscription's limit is reached.
Registration register_ip(Account& account, const std::string& ip,
                         const std::vector<std::string>& previous_ips);

Json to_json(const User& user);
Json to_json(const Subscription& subscription);
Json to_json(const AllowedIp& allowed_ip);
Json to_json(const Country& country);
Json to_json(const Release& release);
// The answer of GET /api/dns/app/status/.
Json status_json(const Account& account);
// The whole account, as the control endpoint shows it.
Json account_json(const Account& account);

// Changes the account by the keys a control request gives: "user", "subscription",
// "allowed_ips", "client_ip", "client_country", "dns_servers", "release"; null clears an optional
// part. Throws nlohmann::json::exception on a wrong shape.
void apply_account_changes(Account& account, const Json& changes);

}  // namespace veldrix::standin
