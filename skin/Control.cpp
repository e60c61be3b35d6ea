/*
 * Keeps a control's geometry and visibility and answers hit tests from them. The setters store the
 * new value before they notify, so a listener that reads the control sees it.
 */
#include "skin/Control.h"

namespace arvenhold::skin {

Control::Control(QString name, QRectF rect, bool takesMouse)
    : name_(std::move(name)), rect_(rect), takesMouse_(takesMouse) {}

void Control::setRect(const QRectF& rect) {
    rect_ = rect;
    changed();
}

void Control::moveTo(QPointF topLeft) {
    rect_.moveTopLeft(topLeft);
    changed();
}

void Control::setVisible(bool visible) {
    visible_ = visible;
    changed();
}

bool Control::receivesAt(QPointF point) const {
    if (!visible_ || !takesMouse_) return false;
    // The virtual rect() is asked, not rect_, so an override such as the bar's decides the hit
    // area.
    const QRectF area = rect();
    // Half-open: a control of width w covers x .. x + w, right edge excluded.
    return point.x() >= area.left() && point.x() < area.right() && point.y() >= area.top() && point.y() < area.bottom();
}

void Control::changed() const {
    // Empty until a listener is set, so setVisible() calls in constructors notify nobody.
    if (changeListener_) changeListener_();
}

}  // namespace arvenhold::skin
