#pragma once

#include <QAccessible>

class QWidget;

namespace arvenhold::skin {

// Gives a top-level window of the launcher its role for assistive technology
// (the main window a frame, a dialog a dialog, the error dialog an alert)
// instead of the plain widget's client area. Its name stays the window
// title. Main thread only.
void setWindowRole(QWidget& window, QAccessible::Role role);

// Tells assistive technology that `window` appeared (`shown`) or went away:
// a dialog start or end, and for an alert also the alert itself.
void announceWindow(QWidget& window, bool shown);

}  // namespace arvenhold::skin
