#pragma once

#include <QAccessible>

class QWidget;

namespace arvenhold::skin {

// Gives a top-level window of the launcher its role for assistive technology
// (the main window a frame, a dialog a dialog, the error dialog an alert)
// instead of the plain widget's client area. Its name stays the window
// title. The first call also makes the application list only the windows of
// widgets (not the web view's hidden offscreen window); it must come before
// assistive technology first asks for the application. Main thread only.
void setWindowRole(QWidget& window, QAccessible::Role role);

// Tells assistive technology that `window` appeared (`shown`) or went away:
// a dialog start or end, and for an alert also the alert itself.
void announceWindow(QWidget& window, bool shown);

}  // namespace arvenhold::skin
