#pragma once

#include <QApplication>

#include <cstdlib>

// One application object for all cases of a test program, on the offscreen
// platform unless another one is asked for.
inline QApplication& offscreenApplication() {
    static int argc = 1;
    static char name[] = "dialogs_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* application = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return new QApplication(argc, argv);
    }();
    return *application;
}
