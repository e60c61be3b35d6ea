/*
 * Builds the castle as one united outline, fills it dark, then adds banners and lit windows.
 * Coordinates are relative to a centre and a base line, with y growing downwards, so heights are
 * subtracted.
 */
#include "CastleSilhouette.h"

#include <QPainterPath>
#include <QPen>
#include <QRadialGradient>

namespace skin {

namespace {

// The roof overhangs the walls by 2 on each side.
QPainterPath tower(double centreX, double baseY, double width, double height, double roof) {
    QPainterPath shape;
    shape.addRect(QRectF(centreX - width / 2, baseY - height, width, height));
    QPainterPath cone;
    cone.moveTo(centreX - width / 2 - 2, baseY - height);
    cone.lineTo(centreX, baseY - height - roof);
    cone.lineTo(centreX + width / 2 + 2, baseY - height);
    cone.closeSubpath();
    return shape.united(cone);
}

// Teeth and gaps are equally wide, and a tooth that would pass `right` is left out. From -16 to 16
// with merlon 4 they start at -16, -8, 0 and 8. The extra 0.5 sinks them into the wall.
QPainterPath battlement(double left, double right, double topY, double merlon) {
    QPainterPath teeth;
    for (double x = left; x + merlon <= right; x += 2 * merlon)
        teeth.addRect(QRectF(x, topY - merlon, merlon, merlon + 0.5));
    return teeth;
}

QPainterPath castleOutline(double cx, double baseY) {
    QPainterPath castle;
    castle.addRect(QRectF(cx - 58, baseY - 22, 116, 24));
    castle = castle.united(battlement(cx - 58, cx + 58, baseY - 22, 4));
    QPainterPath keep;
    keep.addRect(QRectF(cx - 16, baseY - 60, 32, 62));
    castle = castle.united(keep).united(battlement(cx - 16, cx + 16, baseY - 60, 4));
    castle = castle.united(tower(cx - 60, baseY + 2, 15, 46, 20));
    castle = castle.united(tower(cx + 60, baseY + 2, 15, 40, 18));
    castle = castle.united(tower(cx + 27, baseY + 2, 10, 80, 26));
    castle = castle.united(tower(cx - 30, baseY + 2, 9, 52, 16));
    return castle;
}

void paintBanner(QPainter& painter, QPointF tip) {
    painter.setPen(QPen(QColor(14, 8, 14), 1));
    painter.drawLine(tip, tip - QPointF(0, 9));
    QPainterPath pennant;
    pennant.moveTo(tip - QPointF(0, 9));
    pennant.lineTo(tip + QPointF(9, -7));
    pennant.lineTo(tip - QPointF(0, 5));
    pennant.closeSubpath();
    painter.fillPath(pennant, QColor(150, 20, 26));
}

}  // namespace

// Leaves its own pen and brush set on the painter, so callers that need theirs must save and
// restore.
void paintCastle(QPainter& painter, double cx, double baseY) {
    painter.fillPath(castleOutline(cx, baseY), QColor(14, 8, 14));
    // Banner tips repeat the tower sizes: 2 - 80 - 26 gives -104, and 2 - 46 - 20 gives -64.
    // Change them together.
    paintBanner(painter, {cx + 27, baseY - 104});
    paintBanner(painter, {cx - 60, baseY - 64});

    const QColor lamp(255, 186, 96);
    const QPointF windows[] = {{cx - 6, baseY - 48},  {cx + 4, baseY - 48},  {cx - 2, baseY - 34},
                               {cx + 27, baseY - 62}, {cx - 60, baseY - 30}, {cx + 60, baseY - 26},
                               {cx - 40, baseY - 12}, {cx + 40, baseY - 12}, {cx - 30, baseY - 40}};
    // Without this the banner's pen would outline every glow.
    painter.setPen(Qt::NoPen);
    for (const QPointF& window : windows) {
        QRadialGradient glow(window, 5);
        glow.setColorAt(0, QColor(255, 150, 70, 90));
        glow.setColorAt(1, QColor(255, 150, 70, 0));
        painter.setBrush(glow);
        painter.drawEllipse(window, 5, 5);
        painter.fillRect(QRectF(window.x() - 0.8, window.y() - 1.5, 1.6, 3), lamp);
    }
}

}  // namespace skin
