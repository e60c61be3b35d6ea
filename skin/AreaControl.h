#pragma once

#include "skin/Control.h"

namespace arvenhold::skin {

// A control that paints nothing: a plain container, or the place of a widget
// of its own (the browser view) laid over the scene, which takes the pointer
// there. Whether it takes pointer events is fixed at construction.
class AreaControl : public Control {
public:
    AreaControl(QString name, QRectF rect, bool takesMouse, bool visible = true);

    void paint(QPainter&) const override {}
};

}  // namespace arvenhold::skin
