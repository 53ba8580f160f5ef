#include "applied_at.h"

#include <cstdio>

namespace veldrix::commands {

std::string applied_at_text(std::chrono::system_clock::time_point moment) {
    using namespace std::chrono;
    const auto nanos = time_point_cast<nanoseconds>(moment);
    const auto day = floor<days>(nanos);
    const year_month_day date(day);
    const hh_mm_ss<nanoseconds> time(nanos - day);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    std::string out = text;
    const long long fraction = time.subseconds().count();
    if (fraction != 0) {
        if (fraction % 1'000'000 == 0) {
            std::snprintf(text, sizeof text, ".%03lld", fraction / 1'000'000);
        } else if (fraction % 1'000 == 0) {
            std::snprintf(text, sizeof text, ".%06lld", fraction / 1'000);
        } else {
            std::snprintf(text, sizeof text, ".%09lld", fraction);
        }
        out += text;
    }
    return out + "+00:00";
}

}  // namespace veldrix::commands
