#pragma once
// session.json in the data folder: the signed-in user, kept across restarts for display. Whether a
// user is signed in is the token's and the service's question; the file and the token are removed
// apart, by callers that want both gone.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "common/json.h"
#include "common/result.h"
#include "state/state_error.h"

namespace veldrix::commands {

inline constexpr char kSessionFileName[] = "session.json";

struct SessionUser {
    std::int64_t id = 0;
    std::string email;
    std::string full_name;

    friend bool operator==(const SessionUser&, const SessionUser&) = default;
};

// Object form (other keys skipped) or an array of the three values in field order; "id" a JSON
// integer within 64 bits.
Result<SessionUser, json::ReadError> read_record(const json::Value& value, SessionUser*);

// The user read from session.json; none for a missing, unreadable or invalid file. The file must
// hold one JSON value and nothing but JSON white space after it, with no key given twice.
std::optional<SessionUser> load_session(const std::filesystem::path& data_dir);

// Writes session.json in the two-space pretty form without a final line end, as a new file renamed
// over the old one (a link there is replaced, never followed); never creates the folder. A failure
// carries the operating system's text, shown as every file error is (StateError::display_text).
Status<state::StateError> save_session(const std::filesystem::path& data_dir,
                                       const SessionUser& user);

// Removes session.json; best effort, a missing file is no error.
void remove_session_file(const std::filesystem::path& data_dir);

// The compact one-line JSON text: {"id":..,"email":..,"full_name":..}.
std::string serialize_session_user(const SessionUser& user);

// The user as the page receives it: the session command's result and the "auth-success" payload.
json::Value session_user_json(const SessionUser& user);

}  // namespace veldrix::commands
