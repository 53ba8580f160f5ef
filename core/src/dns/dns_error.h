#pragma once
// The error of the adapter operations and of the elevation protocol.

#include <cstdint>
#include <string>
#include <utility>

namespace veldrix::dns {

// ERROR_NOT_FOUND: the adapter named no longer exists.
inline constexpr std::uint32_t kWin32ErrorNotFound = 1168;

struct DnsError {
    // NoSpace: a file of the elevation protocol found no room on the disk. AdapterChanged: the
    // active adapter is no longer the one an apply was for.
    enum class Kind { NoActiveConnection, Win32, Internal, AccessDenied, NoSpace, AdapterChanged };

    Kind kind = Kind::Internal;
    std::string message;     // Win32: its message; Internal and NoSpace: its text
    std::uint32_t code = 0;  // Win32: the Windows error code

    static DnsError no_active_connection() { return {Kind::NoActiveConnection, {}, 0}; }
    static DnsError win32(std::string message, std::uint32_t code) {
        return {Kind::Win32, std::move(message), code};
    }
    // The error the adapter backends raise for a failed system call: "Win32 error <code>".
    static DnsError win32_code(std::uint32_t code) {
        return win32("Win32 error " + std::to_string(code), code);
    }
    static DnsError internal(std::string text) { return {Kind::Internal, std::move(text), 0}; }
    static DnsError access_denied() { return {Kind::AccessDenied, {}, 0}; }
    static DnsError no_space(std::string text) { return {Kind::NoSpace, std::move(text), 0}; }
    static DnsError adapter_changed() { return {Kind::AdapterChanged, {}, 0}; }

    friend bool operator==(const DnsError&, const DnsError&) = default;
};

// The Persian sentence shown to the user.
std::string display_text(const DnsError& error);

}  // namespace veldrix::dns
