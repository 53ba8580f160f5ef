#pragma once
// The error of a service call made through call_with_recovery.

#include <string>
#include <variant>

#include "api/api_error.h"

namespace veldrix::recovery {

struct CallError {
    // A network error started a DNS recovery check, and the check failed: its failure text.
    struct RecoveryFailed {
        std::string text;
        friend bool operator==(const RecoveryFailed&, const RecoveryFailed&) = default;
    };
    // A network error after which the recovery check found nothing to restore.
    struct Offline {
        friend bool operator==(const Offline&, const Offline&) = default;
    };

    // The call's own error, as it came.
    std::variant<api::ApiError, RecoveryFailed, Offline> kind;

    friend bool operator==(const CallError&, const CallError&) = default;
};

}  // namespace veldrix::recovery
