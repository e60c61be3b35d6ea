#include "skin/Dispatcher.h"

namespace arvenhold::skin {

namespace {

QPointF localPoint(const Control& control, QPointF point) { return point - control.rect().topLeft(); }

}  // namespace

Dispatcher::Dispatcher(const Scene& scene) : scene_(scene) {}

// Sends leave and enter when the receiver under the pointer has changed and
// returns the receiver now under it.
Control* Dispatcher::trackPointer(QPointF point)
{
    Control* receiver = scene_.receiverAt(point);
    if (receiver == hovered_) return receiver;
    Control* previous = hovered_;
    hovered_ = receiver;
    if (previous && previous->handlers().leave) previous->handlers().leave();
    if (receiver && receiver->handlers().enter) receiver->handlers().enter();
    return receiver;
}

void Dispatcher::pointerMoved(QPointF point)
{
    Control* receiver = trackPointer(point);
    if (receiver && receiver->handlers().move) receiver->handlers().move(localPoint(*receiver, point));
}

void Dispatcher::buttonPressed(Qt::MouseButton button, QPointF point, bool secondPressOfDoubleClick)
{
    Control* receiver = trackPointer(point);
    if (button == Qt::LeftButton) clickCandidate_ = secondPressOfDoubleClick ? nullptr : receiver;
    if (receiver && receiver->handlers().down) receiver->handlers().down(button, localPoint(*receiver, point));
}

void Dispatcher::buttonReleased(Qt::MouseButton button, QPointF point)
{
    Control* receiver = trackPointer(point);
    const bool clicked = button == Qt::LeftButton && receiver && receiver == clickCandidate_;
    if (button == Qt::LeftButton) clickCandidate_ = nullptr;
    if (!receiver) return;
    if (clicked && receiver->handlers().click) receiver->handlers().click();
    if (receiver->handlers().up) receiver->handlers().up(button, localPoint(*receiver, point));
}

void Dispatcher::pointerLeft()
{
    Control* previous = hovered_;
    hovered_ = nullptr;
    if (previous && previous->handlers().leave) previous->handlers().leave();
}

}  // namespace arvenhold::skin
