#pragma once

#include "skin/Control.h"

#include <QImage>

namespace arvenhold::skin {

// A progress bar: a pill (corner radius half the smaller side) whose fill and
// one-pixel outline are painted with a picture tiled from the bar's own top
// left, so a shorter bar shows the left part of the picture. Its width is a
// real number of pixels; at width 0 it paints nothing and takes no events.
// It takes pointer events over its current rectangle but has no handlers of
// its own, so it shields whatever lies beneath.
class BarControl : public Control {
public:
    BarControl(QString name, QPointF topLeft, float width, float height, QImage picture);

    float width() const { return width_; }
    void setWidth(float width);

    QRectF rect() const override;
    void paint(QPainter& painter) const override;

private:
    float width_;
    float height_;
    QImage picture_;
};

}  // namespace arvenhold::skin
