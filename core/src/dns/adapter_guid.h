#pragma once
// The adapter GUID text ("{6B29FC40-CA47-1067-B31D-00DD010662DA}") as the 128-bit value that the
// IP Helper calls take. Parsed the same way on every platform: the Windows backend turns it into a
// GUID, the simulated network compares adapters by it.

#include <array>
#include <cstdint>
#include <string_view>

#include "common/result.h"
#include "dns/dns_error.h"

namespace veldrix::dns {

// The fields of the Windows GUID structure: the first three groups as numbers, the last eight
// bytes in text order.
struct AdapterGuid {
    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0;
    std::uint16_t data3 = 0;
    std::array<std::uint8_t, 8> data4{};

    friend bool operator==(const AdapterGuid&, const AdapterGuid&) = default;
};

// Trims white space, strips every "{" and "}" at either end, then reads a UUID in any standard form
// (32 hexadecimal digits, 8-4-4-4-12, or "urn:uuid:" and 8-4-4-4-12), digits in either case.
// Failure: Internal with "GUID نامعتبر: " and the text as given.
Result<AdapterGuid, DnsError> parse_adapter_guid(std::string_view text);

}  // namespace veldrix::dns
