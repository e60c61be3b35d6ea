/*
 * Turns raw pointer events into handler calls, using three pointers into the scene: the hovered
 * control, the pressed one and the one a left release would click. Each event first asks whether
 * the pressed control holds the pointer; if not, the hover is brought up to date before the event
 * itself is delivered. State is changed ahead of the handlers that depend on it. The scene and its
 * controls must outlive these pointers.
 */
#include "skin/Dispatcher.h"

#include <utility>

namespace arvenhold::skin {

namespace {

QPointF localPoint(const Control& control, QPointF point) { return point - control.rect().topLeft(); }

}  // namespace

Dispatcher::Dispatcher(const Scene& scene) : scene_(scene) {}

// Sends leave and enter when the receiver under the pointer has changed and
// returns the receiver now under it.
Control* Dispatcher::trackPointer(QPointF point) {
    Control* receiver = scene_.receiverAt(point);
    if (receiver == hovered_) return receiver;
    Control* previous = hovered_;
    // Set before the handlers run, so a handler that leads to another pointer event does not get
    // the same leave or enter sent twice.
    hovered_ = receiver;
    if (previous && previous->handlers().leave) previous->handlers().leave();
    if (receiver && receiver->handlers().enter) receiver->handlers().enter();
    return receiver;
}

Control* Dispatcher::holder() const {
    // Asked anew on every call: a hold can start inside the down handler and end without the
    // dispatcher being told.
    if (!pressed_ || !pressed_->handlers().holdsPointer) return nullptr;
    return pressed_->handlers().holdsPointer() ? pressed_ : nullptr;
}

void Dispatcher::releaseHeld(Qt::MouseButton button, QPointF point) {
    // Call only after holder() returned a control, as held is used without a null check. Clearing
    // both pointers first ends the press even if the up handler starts new events.
    Control* held = std::exchange(pressed_, nullptr);
    clickCandidate_ = nullptr;
    if (held->handlers().up) held->handlers().up(button, localPoint(*held, point));
}

void Dispatcher::pointerMoved(QPointF point) {
    if (Control* held = holder()) {
        // The point may lie outside the held control: with its left edge at 40 and the pointer at
        // 30, the handler gets x = -10.
        if (held->handlers().move) held->handlers().move(localPoint(*held, point));
        return;
    }
    Control* receiver = trackPointer(point);
    if (receiver && receiver->handlers().move) receiver->handlers().move(localPoint(*receiver, point));
}

void Dispatcher::buttonPressed(Qt::MouseButton button, QPointF point, bool secondPressOfDoubleClick) {
    if (holder()) releaseHeld(button, point);
    Control* receiver = trackPointer(point);
    pressed_ = receiver;
    // Other buttons leave the candidate alone, so a right press and release during a left press
    // does not cancel the click. A double click gives one click, since its second press stores
    // null.
    if (button == Qt::LeftButton) clickCandidate_ = secondPressOfDoubleClick ? nullptr : receiver;
    if (receiver && receiver->handlers().down) receiver->handlers().down(button, localPoint(*receiver, point));
}

void Dispatcher::buttonReleased(Qt::MouseButton button, QPointF point) {
    if (holder()) {
        releaseHeld(button, point);
        // Catches up on the enter and leave that were put off during the hold.
        trackPointer(point);
        return;
    }
    Control* receiver = trackPointer(point);
    const bool clicked = button == Qt::LeftButton && receiver && receiver == clickCandidate_;
    if (button == Qt::LeftButton) clickCandidate_ = nullptr;
    // A release over no control still has to tell the pressed one, so this comes before the return
    // for a null receiver.
    Control* pressed = std::exchange(pressed_, nullptr);
    if (pressed && pressed != receiver && pressed->handlers().releasedElsewhere)
        pressed->handlers().releasedElsewhere();
    if (!receiver) return;
    if (clicked && receiver->handlers().click) receiver->handlers().click();
    if (receiver->handlers().up) receiver->handlers().up(button, localPoint(*receiver, point));
}

void Dispatcher::pointerLeft() {
    if (holder()) return;
    Control* previous = hovered_;
    hovered_ = nullptr;
    if (previous && previous->handlers().leave) previous->handlers().leave();
}

}  // namespace arvenhold::skin
