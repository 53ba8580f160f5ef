#include <gtest/gtest.h>

#include "desktop/desktop_entry.h"

namespace veldrix::desktop {
namespace {

TEST(DesktopExecValue, PathIsQuotedAndEscaped) {
    const struct {
        const char* path;
        const char* field_code;
        const char* exec;
    } cases[] = {
        {"/opt/veldrix/veldrix", "", R"("/opt/veldrix/veldrix")"},
        {"/opt/veldrix/veldrix", "%u", R"("/opt/veldrix/veldrix" %u)"},
        {"/home/a b/veldrix", "%u", R"("/home/a b/veldrix" %u)"},
        // '"', '`' and '$' get one escaping backslash, itself doubled by the string rule.
        {R"(/x/"q"/`c`/$HOME/v)", "", R"("/x/\\"q\\"/\\`c\\`/\\$HOME/v")"},
        {R"(/x/back\slash)", "", R"("/x/back\\\\slash")"},
        {"/x/100%/v", "%u", R"("/x/100%%/v" %u)"},
        {"/x/line\nbreak", "", R"("/x/line\nbreak")"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(desktop_exec_value(c.path, c.field_code), c.exec) << c.path;
    }
}

}  // namespace
}  // namespace veldrix::desktop
