#pragma once
// The error of save_state.

#include <string>

namespace veldrix::state {

struct StateError {
    std::string description;  // the platform's or the JSON writer's description of the failure

    std::string display_text() const;
    friend bool operator==(const StateError&, const StateError&) = default;
};

}  // namespace veldrix::state
