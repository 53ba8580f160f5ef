#pragma once
// One QCoreApplication for the tests of a process that need Qt's event loop.

#include <QCoreApplication>

namespace veldrix::shell {

inline QCoreApplication& qt_test_application() {
    static int argc = 1;
    static char name[] = "veldrix_shell_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* application = new QCoreApplication(argc, argv);
    return *application;
}

}  // namespace veldrix::shell
