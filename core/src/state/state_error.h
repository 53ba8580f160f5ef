#pragma once
// The error of writing a file of the data folder: save_state, and session.json's save_session.

#include <string>

namespace veldrix::state {

struct FileError;

struct StateError {
    std::string description;  // the platform's or the JSON writer's description of the failure
    // The disk or the user's quota had no room for the bytes written.
    bool no_space = false;

    static StateError of(const FileError& error);
    std::string display_text() const;
    friend bool operator==(const StateError&, const StateError&) = default;
};

}  // namespace veldrix::state
