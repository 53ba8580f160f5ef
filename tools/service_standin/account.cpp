#include "account.h"

#include <algorithm>

namespace veldrix::standin {
namespace {

bool is_registered(const Account& account, const std::string& ip) {
    return std::any_of(account.allowed_ips.begin(), account.allowed_ips.end(),
                       [&ip](const AllowedIp& entry) { return entry.ip_address == ip; });
}

Json optional_json(const std::optional<std::string>& text) {
    return text ? Json(*text) : Json(nullptr);
}

template <class Part>
Json optional_json(const std::optional<Part>& part) {
    return part ? to_json(*part) : Json(nullptr);
}

std::optional<std::string> optional_text(const Json& value) {
    if (value.is_null()) {
        return std::nullopt;
    }
    return value.get<std::string>();
}

User user_from(const Json& value) {
    return User{value.at("id").get<std::int64_t>(), value.at("email").get<std::string>(),
                value.at("full_name").get<std::string>()};
}

Subscription subscription_from(const Json& value) {
    return Subscription{
        value.at("id").get<std::int64_t>(),      value.at("plan_name").get<std::string>(),
        value.at("max_ips").get<std::int64_t>(), value.at("expires_at").get<std::string>(),
        value.at("is_active").get<bool>(),       value.at("remaining_display").get<std::string>()};
}

Country country_from(const Json& value) {
    Country country;
    country.code = optional_text(value.value("code", Json(nullptr)));
    country.name = value.at("name").get<std::string>();
    const Json is_iran = value.value("is_iran", Json(nullptr));
    country.is_iran = is_iran.is_null() ? std::nullopt : std::optional<bool>(is_iran.get<bool>());
    return country;
}

Release release_from(const Json& value) {
    return Release{
        value.at("version").get<std::string>(), value.at("url").get<std::string>(),
        value.at("sha256").get<std::string>(),  value.at("changelog").get<std::string>(),
        value.at("mandatory").get<bool>(),      value.at("published_at").get<std::string>()};
}

}  // namespace

std::string ip_state(const Account& account) {
    if (account.client_ip.find(':') != std::string::npos) {
        return "ipv6";
    }
    if (!account.subscription || !account.subscription->is_active) {
        return "no_subscription";
    }
    if (is_registered(account, account.client_ip)) {
        return "match";
    }
    return account.allowed_ips.empty() ? "unregistered" : "changed";
}

Registration register_ip(Account& account, const std::string& ip,
                         const std::vector<std::string>& previous_ips) {
    Registration registration{ip, {}, is_registered(account, ip)};
    if (registration.already_registered) {
        return registration;
    }
    auto& entries = account.allowed_ips;
    for (auto it = entries.begin(); it != entries.end();) {
        if (std::find(previous_ips.begin(), previous_ips.end(), it->ip_address) !=
            previous_ips.end()) {
            registration.replaced_ips.push_back(it->ip_address);
            it = entries.erase(it);
        } else {
            ++it;
        }
    }
    const std::int64_t limit = account.subscription ? account.subscription->max_ips : 1;
    while (!entries.empty() && static_cast<std::int64_t>(entries.size()) >= limit) {
        registration.replaced_ips.push_back(entries.front().ip_address);
        entries.erase(entries.begin());
    }
    entries.push_back(AllowedIp{account.next_allowed_ip_id++, ip});
    return registration;
}

Json to_json(const User& user) {
    return Json{{"id", user.id}, {"email", user.email}, {"full_name", user.full_name}};
}

Json to_json(const Subscription& subscription) {
    return Json{{"id", subscription.id},
                {"plan_name", subscription.plan_name},
                {"max_ips", subscription.max_ips},
                {"expires_at", subscription.expires_at},
                {"is_active", subscription.is_active},
                {"remaining_display", subscription.remaining_display}};
}

Json to_json(const AllowedIp& allowed_ip) {
    return Json{{"id", allowed_ip.id}, {"ip_address", allowed_ip.ip_address}};
}

Json to_json(const Country& country) {
    return Json{{"code", optional_json(country.code)},
                {"name", country.name},
                {"is_iran", country.is_iran ? Json(*country.is_iran) : Json(nullptr)}};
}

Json to_json(const Release& release) {
    return Json{{"version", release.version},     {"url", release.url},
                {"sha256", release.sha256},       {"changelog", release.changelog},
                {"mandatory", release.mandatory}, {"published_at", release.published_at}};
}

Json status_json(const Account& account) {
    Json allowed = Json::array();
    for (const auto& entry : account.allowed_ips) {
        allowed.push_back(to_json(entry));
    }
    return Json{{"client_ip", account.client_ip},
                {"client_country", optional_json(account.client_country)},
                {"ip_state", ip_state(account)},
                {"subscription", optional_json(account.subscription)},
                {"allowed_ips", std::move(allowed)},
                {"dns_servers", Json{{"primary", optional_json(account.dns_primary)},
                                     {"secondary", optional_json(account.dns_secondary)}}}};
}

Json account_json(const Account& account) {
    Json json = status_json(account);
    json.erase("ip_state");
    json["user"] = to_json(account.user);
    json["release"] = optional_json(account.release);
    return json;
}

void apply_account_changes(Account& account, const Json& changes) {
    if (!changes.is_object()) {
        throw Json::type_error::create(302, "the account changes must be a JSON object", nullptr);
    }
    if (changes.contains("user")) {
        account.user = user_from(changes.at("user"));
    }
    if (changes.contains("subscription")) {
        const Json& value = changes.at("subscription");
        account.subscription =
            value.is_null() ? std::nullopt : std::optional(subscription_from(value));
    }
    if (changes.contains("allowed_ips")) {
        std::vector<AllowedIp> entries;
        // Each entry is an address, or an object with "ip_address" and optionally "id".
        for (const Json& entry : changes.at("allowed_ips")) {
            if (entry.is_string()) {
                entries.push_back(
                    AllowedIp{account.next_allowed_ip_id++, entry.get<std::string>()});
                continue;
            }
            const std::int64_t id = entry.contains("id") ? entry.at("id").get<std::int64_t>()
                                                         : account.next_allowed_ip_id++;
            account.next_allowed_ip_id = std::max(account.next_allowed_ip_id, id + 1);
            entries.push_back(AllowedIp{id, entry.at("ip_address").get<std::string>()});
        }
        account.allowed_ips = std::move(entries);
    }
    if (changes.contains("client_ip")) {
        account.client_ip = changes.at("client_ip").get<std::string>();
    }
    if (changes.contains("client_country")) {
        const Json& value = changes.at("client_country");
        account.client_country =
            value.is_null() ? std::nullopt : std::optional(country_from(value));
    }
    if (changes.contains("dns_servers")) {
        const Json& value = changes.at("dns_servers");
        if (value.contains("primary")) {
            account.dns_primary = optional_text(value.at("primary"));
        }
        if (value.contains("secondary")) {
            account.dns_secondary = optional_text(value.at("secondary"));
        }
    }
    if (changes.contains("release")) {
        const Json& value = changes.at("release");
        account.release = value.is_null() ? std::nullopt : std::optional(release_from(value));
    }
}

}  // namespace veldrix::standin
