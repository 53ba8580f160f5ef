#include "session_file.h"

#include "state/data_files.h"

namespace veldrix::commands {

namespace {

json::Value to_json_value(const SessionUser& user) {
    return json::Value{{"id", user.id}, {"email", user.email}, {"full_name", user.full_name}};
}

}  // namespace

Result<SessionUser, json::ReadError> read_record(const json::Value& value, SessionUser*) {
    json::RecordReader reader(value, "struct SessionUser", {"id", "email", "full_name"});
    SessionUser user;
    reader.read("id", user.id);
    reader.read("email", user.email);
    reader.read("full_name", user.full_name);
    return reader.finish(std::move(user));
}

std::optional<SessionUser> load_session(const std::filesystem::path& data_dir) {
    auto bytes = state::read_file(data_dir / kSessionFileName);
    if (!bytes) {
        return std::nullopt;
    }
    auto value = json::parse_strict(*bytes);
    if (!value) {
        return std::nullopt;
    }
    auto user = read_record(*value, static_cast<SessionUser*>(nullptr));
    if (!user) {
        return std::nullopt;
    }
    return std::move(*user);
}

Status<state::StateError> save_session(const std::filesystem::path& data_dir,
                                       const SessionUser& user) {
    auto written = state::write_file_atomically(data_dir / kSessionFileName,
                                                json::write_pretty(to_json_value(user)));
    if (!written) {
        return fail(state::StateError::of(written.error()));
    }
    return {};
}

void remove_session_file(const std::filesystem::path& data_dir) {
    state::remove_file(data_dir / kSessionFileName);
}

std::string serialize_session_user(const SessionUser& user) {
    return json::write_compact(to_json_value(user));
}

json::Value session_user_json(const SessionUser& user) {
    return to_json_value(user);
}

}  // namespace veldrix::commands
