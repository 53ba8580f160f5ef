#include "dns/adapter_dns.h"

#include <utility>

#include "common/debug_text.h"

namespace veldrix::dns {

json::Value to_json_value(const AdapterDns& adapter) {
    json::Value value = json::Value::object();
    value["guid"] = adapter.guid;
    value["friendly_name"] = adapter.friendly_name;
    value["name_servers"] =
        adapter.name_servers ? json::Value(*adapter.name_servers) : json::Value(nullptr);
    return value;
}

Result<AdapterDns, json::ReadError> read_record(const json::Value& value, AdapterDns*) {
    json::RecordReader reader(value, "struct AdapterDns",
                              {"guid", "friendly_name", "name_servers"});
    AdapterDns adapter;
    reader.read("guid", adapter.guid);
    reader.read("friendly_name", adapter.friendly_name);
    reader.read("name_servers", adapter.name_servers, json::Presence::Optional);
    return reader.finish(std::move(adapter));
}

std::string debug_text(const AdapterDns& adapter) {
    std::string out = "AdapterDns { guid: " + text::debug_quoted(adapter.guid) +
                      ", friendly_name: " + text::debug_quoted(adapter.friendly_name) +
                      ", name_servers: ";
    out +=
        adapter.name_servers ? "Some(" + text::debug_quoted(*adapter.name_servers) + ")" : "None";
    out += " }";
    return out;
}

}  // namespace veldrix::dns
