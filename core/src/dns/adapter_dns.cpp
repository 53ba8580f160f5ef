#include "dns/adapter_dns.h"

#include <cstdio>
#include <utility>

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

namespace {

void append_hex_escape(std::string& out, unsigned code) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "\\u{%x}", code);
    out += buffer;
}

// A quoted text with backslash escapes for quotation marks, backslashes and control characters
// (C0, DEL and the C1 range), so a log line never breaks or hides characters.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        switch (byte) {
            case '"':
                out += "\\\"";
                continue;
            case '\\':
                out += "\\\\";
                continue;
            case '\n':
                out += "\\n";
                continue;
            case '\r':
                out += "\\r";
                continue;
            case '\t':
                out += "\\t";
                continue;
            case '\0':
                out += "\\0";
                continue;
            default:
                break;
        }
        if (byte < 0x20 || byte == 0x7F) {
            append_hex_escape(out, byte);
        } else if (byte == 0xC2 && i + 1 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            append_hex_escape(out, static_cast<unsigned char>(text[i + 1]));
            ++i;
        } else {
            out += static_cast<char>(byte);
        }
    }
    out += '"';
    return out;
}

}  // namespace

std::string debug_text(const AdapterDns& adapter) {
    std::string out = "AdapterDns { guid: " + quoted(adapter.guid) +
                      ", friendly_name: " + quoted(adapter.friendly_name) + ", name_servers: ";
    out += adapter.name_servers ? "Some(" + quoted(*adapter.name_servers) + ")" : "None";
    out += " }";
    return out;
}

}  // namespace veldrix::dns
