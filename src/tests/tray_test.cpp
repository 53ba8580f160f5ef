#include "shell/tray.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>

#include "config/window_icon.h"

namespace veldrix::shell {
namespace {

QApplication& widgets_application() {
    static int argc = 1;
    static char name[] = "veldrix_tray_tests";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* application = new QApplication(argc, argv);
    return *application;
}

TEST(Tray, IsShownWithItsTooltipAndMenuAlsoWithoutAnIconImage) {
    widgets_application();
    int shown = 0;
    for (const auto& image : {std::optional<config::WindowIcon>(),
                              std::optional<config::WindowIcon>(config::WindowIcon{})}) {
        Tray tray(
            image, [&shown] { ++shown; }, nullptr);
        EXPECT_TRUE(tray.icon().isVisible());
        EXPECT_FALSE(tray.icon().icon().isNull());
        EXPECT_EQ(tray.icon().toolTip(), "Veldrix");
        ASSERT_NE(tray.icon().contextMenu(), nullptr);
        const auto actions = tray.icon().contextMenu()->actions();
        ASSERT_EQ(actions.size(), 2);
        EXPECT_EQ(actions[0]->objectName(), "open");
        EXPECT_EQ(actions[0]->text(), QString::fromUtf8("باز کردن"));
        EXPECT_EQ(actions[1]->objectName(), "quit");
        EXPECT_EQ(actions[1]->text(), QString::fromUtf8("خروج"));
        actions[0]->trigger();
    }
    EXPECT_EQ(shown, 2);
}

}  // namespace
}  // namespace veldrix::shell
