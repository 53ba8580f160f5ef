#include "dns/ip_address.h"

#include <cstddef>

#include "common/text.h"

namespace veldrix::dns {

namespace {

bool is_decimal_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_hex_group(std::string_view group) {
    if (group.empty() || group.size() > 4) {
        return false;
    }
    for (char c : group) {
        if (!text::hex_digit_value(c)) {
            return false;
        }
    }
    return true;
}

// Counts the 16-bit groups of a run of ':'-separated groups (an IPv4 tail, where allowed, counts
// two); -1 when the run is malformed. An empty run has no groups.
int count_groups(std::string_view run, bool ipv4_tail_allowed) {
    if (run.empty()) {
        return 0;
    }
    int groups = 0;
    while (true) {
        const std::size_t colon = run.find(':');
        const std::string_view group = run.substr(0, colon);
        if (colon == std::string_view::npos) {
            if (ipv4_tail_allowed && group.find('.') != std::string_view::npos) {
                return is_ipv4_address(group) ? groups + 2 : -1;
            }
            return is_hex_group(group) ? groups + 1 : -1;
        }
        if (!is_hex_group(group)) {
            return -1;
        }
        ++groups;
        run.remove_prefix(colon + 1);
    }
}

}  // namespace

bool is_ipv4_address(std::string_view text) {
    int parts = 0;
    while (true) {
        const std::size_t dot = text.find('.');
        const std::string_view part = text.substr(0, dot);
        if (part.empty() || part.size() > 3 || (part.size() > 1 && part[0] == '0')) {
            return false;
        }
        int value = 0;
        for (char c : part) {
            if (!is_decimal_digit(c)) {
                return false;
            }
            value = value * 10 + (c - '0');
        }
        if (value > 255) {
            return false;
        }
        ++parts;
        if (dot == std::string_view::npos) {
            return parts == 4;
        }
        text.remove_prefix(dot + 1);
    }
}

bool is_ipv6_address(std::string_view text) {
    const std::size_t gap = text.find("::");
    if (gap == std::string_view::npos) {
        return count_groups(text, true) == 8;
    }
    const std::string_view head = text.substr(0, gap);
    const std::string_view tail = text.substr(gap + 2);
    if (tail.find("::") != std::string_view::npos) {
        return false;
    }
    const int head_groups = count_groups(head, false);
    const int tail_groups = count_groups(tail, true);
    return head_groups >= 0 && tail_groups >= 0 && head_groups + tail_groups <= 7;
}

bool is_ip_address(std::string_view text) {
    return is_ipv4_address(text) || is_ipv6_address(text);
}

}  // namespace veldrix::dns
