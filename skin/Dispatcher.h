#pragma once

#include "skin/Scene.h"

#include <QPointF>
#include <Qt>

namespace arvenhold::skin {

// Delivers pointer events (window coordinates) to the controls of a scene:
//  - the receiver is the topmost visible control under the pointer that takes
//    pointer events (Scene::receiverAt), whatever its opacity;
//  - enter and leave follow the receiver under the pointer; they are worked
//    out on every pointer event (move, press, release) and when the pointer
//    leaves the widget. A control hidden under a still pointer gets its leave
//    at the next pointer event, even though it is hidden by then;
//  - a press goes to the receiver when it is of the primary button or the
//    receiver takes every button (`anyButton`); other presses and their
//    releases reach no control;
//  - a release of the pressed button goes back to the control that took the
//    press, and only when the pointer is over it again: like every desktop
//    button, a press dragged onto another control does nothing there. The
//    control that took the press hears `releasedElsewhere` when the release
//    is over another control or none;
//  - a control that holds the pointer after its press (a window drag) gets
//    every move and the release wherever the pointer is; enter and leave wait
//    until the release, which no other control sees. A press while a control
//    still holds the pointer (its release was lost to the system) ends the
//    hold first;
//  - a click is a primary press and release over the same control, where
//    the press was not the second press of a double click; it is delivered
//    just before that control's up event;
//  - a move goes to the receiver under the pointer.
// Handlers get the point in the receiver's own coordinates.
class Dispatcher {
public:
    explicit Dispatcher(const Scene& scene);

    void pointerMoved(QPointF point);
    void buttonPressed(Qt::MouseButton button, QPointF point, bool secondPressOfDoubleClick = false);
    void buttonReleased(Qt::MouseButton button, QPointF point);
    void pointerLeft();

    // The control that last received enter, null when none.
    const Control* hovered() const { return hovered_; }

private:
    Control* trackPointer(QPointF point);
    // The pressed control while it holds the pointer, else null.
    Control* holder() const;
    void releaseHeld(Qt::MouseButton button, QPointF point);

    const Scene& scene_;
    Control* hovered_ = nullptr;
    Control* clickCandidate_ = nullptr;
    Control* pressed_ = nullptr;
    Qt::MouseButton pressedButton_ = Qt::NoButton;
};

}  // namespace arvenhold::skin
