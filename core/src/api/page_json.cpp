/*
 * Turns the parsed service records back into JSON values for the page. Each serializer builds an
 * object key by key in the record's field order. Embedded records go through the nested
 * serializers, and every empty std::optional becomes null through or_null, so no key is ever left
 * out. Only serialize_status uses the four helpers; serialize_release writes its flat record
 * directly.
 */
#include "api/page_json.h"

#include <optional>

namespace veldrix::api {

namespace {

// An absent value stays as an explicit null key instead of being dropped, e.g. a DnsServers
// without a secondary gives "secondary": null.
template <class T>
json::Value or_null(const std::optional<T>& value) {
    return value ? json::Value(*value) : json::Value(nullptr);
}

json::Value serialize_country(const ClientCountry& country) {
    json::Value out = json::Value::object();
    out["code"] = or_null(country.code);
    out["name"] = country.name;
    out["is_iran"] = or_null(country.is_iran);
    return out;
}

json::Value serialize_subscription(const Subscription& subscription) {
    json::Value out = json::Value::object();
    out["id"] = subscription.id;
    out["plan_name"] = subscription.plan_name;
    out["max_ips"] = subscription.max_ips;
    out["expires_at"] = subscription.expires_at;
    out["is_active"] = subscription.is_active;
    out["remaining_display"] = subscription.remaining_display;
    return out;
}

json::Value serialize_allowed_ip(const AllowedIp& allowed_ip) {
    json::Value out = json::Value::object();
    out["id"] = allowed_ip.id;
    out["ip_address"] = allowed_ip.ip_address;
    return out;
}

json::Value serialize_dns_servers(const DnsServers& servers) {
    json::Value out = json::Value::object();
    out["primary"] = or_null(servers.primary);
    out["secondary"] = or_null(servers.secondary);
    return out;
}

}  // namespace

json::Value serialize_status(const StatusResponse& status) {
    json::Value out = json::Value::object();
    out["client_ip"] = status.client_ip;
    out["client_country"] =
        status.client_country ? serialize_country(*status.client_country) : json::Value(nullptr);
    // The state is written as its text, e.g. IpState::NoSubscription becomes "no_subscription",
    // not the enum's number.
    out["ip_state"] = ip_state_text(status.ip_state);
    out["subscription"] =
        status.subscription ? serialize_subscription(*status.subscription) : json::Value(nullptr);
    // Starting from an empty array means a status with no allowed addresses gives "allowed_ips":
    // [] rather than null.
    json::Value allowed_ips = json::Value::array();
    for (const auto& allowed_ip : status.allowed_ips) {
        allowed_ips.push_back(serialize_allowed_ip(allowed_ip));
    }
    out["allowed_ips"] = std::move(allowed_ips);
    // dns_servers is not optional in the record, so it is written as an object even when both
    // resolvers are null.
    out["dns_servers"] = serialize_dns_servers(status.dns_servers);
    return out;
}

json::Value serialize_release(const Release& release) {
    json::Value out = json::Value::object();
    out["version"] = release.version;
    out["url"] = release.url;
    out["sha256"] = release.sha256;
    out["changelog"] = release.changelog;
    out["mandatory"] = release.mandatory;
    out["published_at"] = release.published_at;
    return out;
}

}  // namespace veldrix::api
