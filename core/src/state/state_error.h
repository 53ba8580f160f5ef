#pragma once
// The error of writing a file of the data folder: save_state, and session.json's save_session.

#include <string>

namespace veldrix::state {

struct StateError {
    std::string description;  // the platform's or the JSON writer's description of the failure

    std::string display_text() const;
    friend bool operator==(const StateError&, const StateError&) = default;
};

}  // namespace veldrix::state
