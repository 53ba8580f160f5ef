#pragma once
// The error of the device identity and of the token store.

#include <cstdint>
#include <string>
#include <variant>

namespace veldrix::state {

class StoreError {
public:
    // A file, folder, text-decoding or (on Linux) Secret Service failure, with its description.
    struct Io {
        std::string description;
        friend bool operator==(const Io&, const Io&) = default;
    };
    // A failed Windows Credential Manager call, with the code GetLastError gave.
    struct Win32 {
        std::uint32_t code;
        friend bool operator==(const Win32&, const Win32&) = default;
    };

    StoreError(Io io) : value_(std::move(io)) {}
    StoreError(Win32 win32) : value_(win32) {}

    const Io* io() const { return std::get_if<Io>(&value_); }
    const Win32* win32() const { return std::get_if<Win32>(&value_); }

    std::string display_text() const;
    friend bool operator==(const StoreError&, const StoreError&) = default;

private:
    std::variant<Io, Win32> value_;
};

}  // namespace veldrix::state
