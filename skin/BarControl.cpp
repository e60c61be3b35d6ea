/*
 * Draws and measures a bar whose size is kept apart from the base rectangle: only the base's top
 * left counts, so moveTo() shifts the bar while setWidth() alone changes its length. Painting and
 * hit testing both go through rect(), which turns a negative width into 0.
 */
#include "skin/BarControl.h"

#include <QBrush>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>

namespace arvenhold::skin {

BarControl::BarControl(QString name, QPointF topLeft, float width, float height, QImage picture)
    : Control(std::move(name), QRectF(topLeft, QSizeF(width, height)), true),
      width_(width),
      height_(height),
      picture_(std::move(picture)) {}

void BarControl::setWidth(float width) {
    width_ = width;
    changed();
}

QRectF BarControl::rect() const { return QRectF(Control::rect().topLeft(), QSizeF(std::max(0.0f, width_), height_)); }

void BarControl::paint(QPainter& painter) const {
    const QRectF area = rect();
    if (area.width() <= 0 || area.height() <= 0) return;
    QBrush tiled(picture_);
    // A textured brush tiles from the painter's origin; without this shift the picture would slide
    // as the bar moves.
    tiled.setTransform(QTransform::fromTranslate(area.left(), area.top()));

    // The one-pixel outline lies inside the bar's rectangle.
    const bool roomForOutline = area.width() >= 1 && area.height() >= 1;
    // A one-pixel pen reaches half a pixel to each side of its path. A bar 100 by 10 gets a 99 by
    // 9 path with radius 4.5, and its painted edge fills the full 100 by 10.
    const QRectF outline = roomForOutline ? area.adjusted(0.5, 0.5, -0.5, -0.5) : area;
    const qreal radius = std::min(outline.width(), outline.height()) / 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(tiled);
    painter.setPen(QPen(tiled, 1.0));
    painter.drawRoundedRect(outline, radius, radius);
    painter.restore();
}

}  // namespace arvenhold::skin
