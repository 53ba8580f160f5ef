/*
 * A token is sendable only if it passes three checks: the size limit, valid UTF-8, and no control
 * character.
 */
#include "token/credential_store.h"

#include "common/text.h"

namespace veldrix::token {

bool is_sendable_token(std::string_view token) {
    return token.size() <= kMaxTokenBytes && text::is_valid_utf8(token) &&
           !text::holds_control_character(token);
}

}  // namespace veldrix::token
