#pragma once

#include <QAccessible>
#include <QString>

class QWidget;

#include <functional>

namespace arvenhold::skin {

// How a control shows itself to the keyboard and to assistive technology. A
// control without it is decoration. Every function is called on the main
// thread and may be left empty.
struct ControlAccess {
    QAccessible::Role role = QAccessible::Button;
    // The name read out, in the launcher's selected language.
    std::function<QString()> name;
    // What a screen reader adds after the name (the status line's own text).
    std::function<QString()> description;
    // The control's action from the keyboard (Enter or Space) and from
    // assistive technology; a control with one takes part in the focus ring.
    std::function<void()> activate;
    std::function<bool()> selected;
    std::function<bool()> busy;
    bool disabled = false;
    // Progress bars: the value in per cent.
    std::function<double()> percent;
    // The control stands for a real child widget (the news page): the focus
    // ring hands the keyboard to it, and assistive technology sees the
    // widget itself instead of the control.
    QWidget* realWidget = nullptr;
};

}  // namespace arvenhold::skin
