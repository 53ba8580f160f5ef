#pragma once
// Textual IP addresses, checked the same way on every platform.

#include <string_view>

namespace veldrix::dns {

// Dotted decimal: four decimal parts of 0 to 255, no sign, no leading zero ("01" is refused).
bool is_ipv4_address(std::string_view text);
// The RFC 4291 forms: eight groups of 1 to 4 hexadecimal digits, "::" once for a run of zero
// groups, and a dotted IPv4 tail in place of the last two groups. No zone ("%eth0"), no brackets.
bool is_ipv6_address(std::string_view text);
bool is_ip_address(std::string_view text);

}  // namespace veldrix::dns
