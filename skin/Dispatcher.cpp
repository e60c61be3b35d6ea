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
    const bool primary = button == Qt::LeftButton;
    if (receiver && !primary && !receiver->handlers().anyButton) return;
    pressed_ = receiver;
    pressedButton_ = button;
    clickCandidate_ = primary && !secondPressOfDoubleClick ? receiver : nullptr;
    if (receiver && receiver->handlers().down) receiver->handlers().down(button, localPoint(*receiver, point));
}

void Dispatcher::buttonReleased(Qt::MouseButton button, QPointF point) {
    if (holder()) {
        releaseHeld(button, point);
        trackPointer(point);
        return;
    }
    Control* receiver = trackPointer(point);
    if (!pressed_ || button != pressedButton_) return;
    Control* pressed = std::exchange(pressed_, nullptr);
    const bool clicked = std::exchange(clickCandidate_, nullptr) == receiver;
    if (pressed != receiver) {
        if (pressed->handlers().releasedElsewhere) pressed->handlers().releasedElsewhere();
        return;
    }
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
