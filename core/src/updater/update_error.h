#pragma once
// The error of the updater. No caller shows its payload: each command replaces it by a Persian
// sentence of its own.

#include <string>
#include <variant>

namespace veldrix::updater {

struct UpdateError {
    // A version text that is not three dot-separated numbers; the text as it was given.
    struct InvalidVersion {
        std::string text;
        friend bool operator==(const InvalidVersion&, const InvalidVersion&) = default;
    };
    // The downloaded installer could not be read for the digest check: the system's text.
    struct ReadFailed {
        std::string text;
        friend bool operator==(const ReadFailed&, const ReadFailed&) = default;
    };
    // The installer's digest is not the published one.
    struct ChecksumMismatch {
        friend bool operator==(const ChecksumMismatch&, const ChecksumMismatch&) = default;
    };
    // The installer did not start: the system's text.
    struct LaunchFailed {
        std::string text;
        friend bool operator==(const LaunchFailed&, const LaunchFailed&) = default;
    };

    std::variant<InvalidVersion, ReadFailed, ChecksumMismatch, LaunchFailed> kind;

    template <class Kind>
    bool is() const {
        return std::holds_alternative<Kind>(kind);
    }

    friend bool operator==(const UpdateError&, const UpdateError&) = default;
};

}  // namespace veldrix::updater
