#include "updater/version.h"

#include <charconv>
#include <string>

#include "common/text.h"

namespace veldrix::updater {
namespace {

bool is_ascii_digit(char c) {
    return c >= '0' && c <= '9';
}

// "+" at most once, in front; from_chars alone would accept neither the sign nor refuse "-".
bool read_piece(std::string_view piece, std::uint64_t& value) {
    if (!piece.empty() && piece.front() == '+') {
        piece.remove_prefix(1);
    }
    if (piece.empty()) {
        return false;
    }
    for (const char c : piece) {
        if (!is_ascii_digit(c)) {
            return false;
        }
    }
    const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    return error == std::errc() && end == piece.data() + piece.size();
}

}  // namespace

Result<Version, UpdateError> parse_version(std::string_view text) {
    const auto invalid = [text] {
        return fail(UpdateError{UpdateError::InvalidVersion{std::string(text)}});
    };
    const auto pieces = text::split(text::trim(text), ".");
    if (pieces.size() != 3) {
        return invalid();
    }
    Version version{};
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (!read_piece(pieces[i], version[i])) {
            return invalid();
        }
    }
    return version;
}

Result<bool, UpdateError> is_newer_version(std::string_view candidate, std::string_view current) {
    auto offered = parse_version(candidate);
    if (!offered) {
        return fail(std::move(offered).error());
    }
    auto running = parse_version(current);
    if (!running) {
        return fail(std::move(running).error());
    }
    return *offered > *running;
}

}  // namespace veldrix::updater
