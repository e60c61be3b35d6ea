/*
 * Passes name, rectangle and pointer flag to the base, then applies the starting visibility.
 */
#include "skin/AreaControl.h"

namespace arvenhold::skin {

AreaControl::AreaControl(QString name, QRectF rect, bool takesMouse, bool visible)
    : Control(std::move(name), rect, takesMouse) {
    Control::setVisible(visible);
}

}  // namespace arvenhold::skin
