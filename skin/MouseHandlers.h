#pragma once

#include <QPointF>
#include <Qt>

#include <functional>

namespace arvenhold::skin {

// What a control does with the pointer events it receives. Points are in the
// control's own coordinates (origin at its top left), as reals. Any handler
// may be left empty.
struct MouseHandlers {
    std::function<void()> enter;
    std::function<void()> leave;
    std::function<void(Qt::MouseButton, QPointF)> down;
    std::function<void(Qt::MouseButton, QPointF)> up;
    std::function<void()> click;
    std::function<void(QPointF)> move;
    // While this returns true after a press on the control, the control
    // holds the pointer: every move and the release go to it wherever the
    // pointer is, and no other control reacts to them.
    std::function<bool()> holdsPointer;
    // A press on the control ended with the release over another control or
    // outside the window.
    std::function<void()> releasedElsewhere;
    // The control takes presses and releases of every mouse button; others
    // take only those of the primary button.
    bool anyButton = false;
};

}  // namespace arvenhold::skin
