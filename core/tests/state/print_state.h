#pragma once
// Failed comparisons of AppState print the record as state.json would hold it.

#include <ostream>

#include "state/app_state.h"

namespace veldrix::state {

inline void PrintTo(const AppState& state, std::ostream* out) {
    *out << json::write_pretty(to_json_value(state));
}

}  // namespace veldrix::state
