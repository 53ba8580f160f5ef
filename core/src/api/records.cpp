/*
 * Reads the service's JSON answers into the record structs and maps IpState to and from its text.
 * Each read_record overload gives json::RecordReader the record's name and its key list, reads
 * each field into a default-built record, and returns what finish makes of it: the record or a
 * ReadError. The pointer argument is never read and only selects the overload; from_json passes a
 * null pointer of the wanted type. Both directions of the IpState mapping search the single
 * kIpStateTexts table.
 */
#include "api/records.h"

#include <array>
#include <utility>

namespace veldrix::api {

using json::Presence;
using json::ReadError;
using json::RecordReader;

namespace {

// Serves both directions. A new IpState needs an entry here, or ip_state_text gives an empty view
// for it and no text reads as it. The array size must match the number of entries.
constexpr std::array<std::pair<IpState, std::string_view>, 5> kIpStateTexts{{
    {IpState::Match, "match"},
    {IpState::Changed, "changed"},
    {IpState::Unregistered, "unregistered"},
    {IpState::NoSubscription, "no_subscription"},
    {IpState::Ipv6, "ipv6"},
}};

// Linear scan over five entries. The comparison is exact and case-sensitive, so "Match" or "
// match" gives none.
std::optional<IpState> ip_state_from_text(std::string_view text) {
    for (const auto& [state, state_text] : kIpStateTexts) {
        if (text == state_text) {
            return state;
        }
    }
    return std::nullopt;
}

}  // namespace

std::string_view ip_state_text(IpState state) {
    for (const auto& [known, text] : kIpStateTexts) {
        if (known == state) {
            return text;
        }
    }
    // Reached only for a value missing from the table. The caller gets an empty view, not an
    // error.
    return {};
}

// Two shapes are accepted: "changed" and {"changed": null} both give IpState::Changed. {"changed":
// 1}, an object with two keys, or a number falls through to the invalid-type error.
Result<IpState, ReadError> read_ip_state(const json::Value& value) {
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        if (auto state = ip_state_from_text(text)) {
            return *state;
        }
        // The unknown text is quoted into the message, so the failure shows which variant the
        // service sent.
        return fail(ReadError{"unknown variant \"" + text + "\" of enum IpState"});
    }
    // The unit-variant object form: {"match": null}.
    if (value.is_object() && value.size() == 1 && value.begin().value().is_null()) {
        const auto& key = value.begin().key();
        if (auto state = ip_state_from_text(key)) {
            return *state;
        }
        return fail(ReadError{"unknown variant \"" + key + "\" of enum IpState"});
    }
    return fail(ReadError{"invalid type: expected enum IpState"});
}

// The key list given to the reader follows the struct's field order. When adding a field, keep the
// list, the struct and the read calls in step.
Result<Subscription, ReadError> read_record(const json::Value& value, Subscription*) {
    RecordReader reader(
        value, "struct Subscription",
        {"id", "plan_name", "max_ips", "expires_at", "is_active", "remaining_display"});
    Subscription out;
    reader.read("id", out.id);
    reader.read("plan_name", out.plan_name);
    reader.read("max_ips", out.max_ips);
    reader.read("expires_at", out.expires_at);
    reader.read("is_active", out.is_active);
    reader.read("remaining_display", out.remaining_display);
    return reader.finish(std::move(out));
}

Result<AllowedIp, ReadError> read_record(const json::Value& value, AllowedIp*) {
    RecordReader reader(value, "struct AllowedIp", {"id", "ip_address"});
    AllowedIp out;
    reader.read("id", out.id);
    reader.read("ip_address", out.ip_address);
    return reader.finish(std::move(out));
}

Result<DnsServers, ReadError> read_record(const json::Value& value, DnsServers*) {
    RecordReader reader(value, "struct DnsServers", {"primary", "secondary"});
    DnsServers out;
    // Both resolvers use Presence::Optional and go into std::optional fields, so neither key is
    // required.
    reader.read("primary", out.primary, Presence::Optional);
    reader.read("secondary", out.secondary, Presence::Optional);
    return reader.finish(std::move(out));
}

Result<ClientCountry, ReadError> read_record(const json::Value& value, ClientCountry*) {
    RecordReader reader(value, "struct ClientCountry", {"code", "name", "is_iran"});
    ClientCountry out;
    reader.read("code", out.code, Presence::Optional);
    reader.read("name", out.name);
    reader.read("is_iran", out.is_iran, Presence::Optional);
    return reader.finish(std::move(out));
}

Result<StatusResponse, ReadError> read_record(const json::Value& value, StatusResponse*) {
    RecordReader reader(
        value, "struct StatusResponse",
        {"client_ip", "client_country", "ip_state", "subscription", "allowed_ips", "dns_servers"});
    StatusResponse out;
    reader.read("client_ip", out.client_ip);
    reader.read("client_country", out.client_country, Presence::Optional);
    // IpState has no record reader of its own, so read_with supplies read_ip_state. Unlike the
    // country and subscription around it, the state is Required.
    reader.read_with("ip_state", out.ip_state, Presence::Required, read_ip_state);
    reader.read("subscription", out.subscription, Presence::Optional);
    reader.read("allowed_ips", out.allowed_ips);
    reader.read("dns_servers", out.dns_servers);
    return reader.finish(std::move(out));
}

Result<ConnectResponse, ReadError> read_record(const json::Value& value, ConnectResponse*) {
    RecordReader reader(value, "struct ConnectResponse",
                        {"detail", "registered_ip", "replaced_ips", "subscription"});
    ConnectResponse out;
    reader.read("detail", out.detail);
    reader.read("registered_ip", out.registered_ip);
    // Defaulted rather than Optional because the field is a plain vector, not a std::optional.
    reader.read("replaced_ips", out.replaced_ips, Presence::Defaulted);
    reader.read("subscription", out.subscription, Presence::Optional);
    return reader.finish(std::move(out));
}

Result<AppUser, ReadError> read_record(const json::Value& value, AppUser*) {
    RecordReader reader(value, "struct AppUser", {"id", "email", "full_name"});
    AppUser out;
    reader.read("id", out.id);
    reader.read("email", out.email);
    reader.read("full_name", out.full_name);
    return reader.finish(std::move(out));
}

Result<LoginResponse, ReadError> read_record(const json::Value& value, LoginResponse*) {
    RecordReader reader(value, "struct LoginResponse", {"token", "user"});
    LoginResponse out;
    reader.read("token", out.token);
    // user is a nested AppUser and is required, unlike the optional subscription in the other
    // answers.
    reader.read("user", out.user);
    return reader.finish(std::move(out));
}

Result<Release, ReadError> read_record(const json::Value& value, Release*) {
    RecordReader reader(value, "struct Release",
                        {"version", "url", "sha256", "changelog", "mandatory", "published_at"});
    Release out;
    reader.read("version", out.version);
    reader.read("url", out.url);
    reader.read("sha256", out.sha256);
    reader.read("changelog", out.changelog);
    reader.read("mandatory", out.mandatory);
    reader.read("published_at", out.published_at);
    return reader.finish(std::move(out));
}

}  // namespace veldrix::api
