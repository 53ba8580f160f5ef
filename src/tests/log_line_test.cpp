#include <gtest/gtest.h>

#include <chrono>

#include "log/log_line.h"

namespace veldrix::log {
namespace {

using namespace std::chrono;

sys_seconds at(int y, unsigned mo, unsigned d, int h, int mi, int s) {
    return sys_days{year{y} / month{mo} / day{d}} + hours{h} + minutes{mi} + seconds{s};
}

TEST(LogLine, DateTimeTargetAndLevelInBracketsThenTheMessage) {
    const auto when = at(2025, 3, 9, 7, 5, 2) + milliseconds{999};
    EXPECT_EQ(
        format_line(when, "veldrix_lib::commands", Level::Info, "DNS recovery: restore completed"),
        "[2025-03-09][07:05:02][veldrix_lib::commands][INFO] DNS recovery: restore completed");
}

TEST(LogLine, EveryLevelInUpperCase) {
    const auto when = at(2024, 12, 31, 23, 59, 59);
    const struct {
        Level level;
        const char* line;
    } cases[] = {
        {Level::Trace, "[2024-12-31][23:59:59][t][TRACE] m"},
        {Level::Debug, "[2024-12-31][23:59:59][t][DEBUG] m"},
        {Level::Info, "[2024-12-31][23:59:59][t][INFO] m"},
        {Level::Warn, "[2024-12-31][23:59:59][t][WARN] m"},
        {Level::Error, "[2024-12-31][23:59:59][t][ERROR] m"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_line(when, "t", c.level, "m"), c.line);
    }
}

TEST(LogLine, TimeIsUtcAcrossMidnight) {
    EXPECT_EQ(format_line(at(2024, 2, 29, 0, 0, 0), "t", Level::Error, ""),
              "[2024-02-29][00:00:00][t][ERROR] ");
}

}  // namespace
}  // namespace veldrix::log
