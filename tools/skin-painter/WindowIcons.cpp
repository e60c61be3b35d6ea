/*
 * Paints each icon from a vector path on a fresh canvas, the dark halo first and the given colour
 * over it. The three line icons share one stroking helper and differ only in path and pen width.
 * The wrench is a filled outline, so it paints its own halo and fill.
 */
#include "WindowIcons.h"

#include "Canvas.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QTransform>

namespace skin {

namespace {

const QColor halo(0, 0, 0, 150);

// Strokes `shape` twice: a wider dark halo first, then the icon colour.
QImage strokedIcon(QSize size, const QPainterPath& shape, const QColor& colour, qreal width) {
    QImage image = makeCanvas(size);
    QPainter painter(&image);
    smoothen(painter);
    painter.setBrush(Qt::NoBrush);
    // The extra 1.6 leaves 0.8 of halo on each side; shifted down by 0.6, it shows 0.2 above a
    // horizontal line and 1.4 below.
    painter.setPen(QPen(halo, width + 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(shape.translated(0, 0.6));
    painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(shape);
    return image;
}

QPainterPath crossPath(qreal from, qreal to) {
    QPainterPath cross;
    cross.moveTo(from, from);
    cross.lineTo(to, to);
    cross.moveTo(to, from);
    cross.lineTo(from, to);
    return cross;
}

// A wrench lying along the x axis, head to the right, centred on the origin.
QPainterPath wrenchOutline() {
    QPainterPath handle;
    handle.addRoundedRect(QRectF(-8.4, -1.9, 12.0, 3.8), 1.9, 1.9);
    QPainterPath head;
    head.addEllipse(QPointF(4.6, 0), 4.6, 4.6);
    QPainterPath jaw;
    jaw.addRect(QRectF(4.6, -1.7, 6.0, 3.4));
    QPainterPath eye;
    eye.addEllipse(QPointF(-6.4, 0), 0.9, 0.9);
    // The handle ends at x 3.6, inside the head that starts at 0, so uniting them removes the
    // inner edges the halo pen would trace. The jaw reaches past the head's edge at 9.2 and so
    // cuts it open.
    return handle.united(head).subtracted(jaw).subtracted(eye);
}

}  // namespace

QImage closeIcon(const QColor& colour) { return strokedIcon({14, 14}, crossPath(3.5, 10.5), colour, 2.0); }

QImage minimiseIcon(const QColor& colour) {
    QPainterPath bar;
    bar.moveTo(3, 10);
    bar.lineTo(11, 10);
    return strokedIcon({14, 14}, bar, colour, 2.0);
}

QImage framedCrossIcon(const QColor& colour) {
    QPainterPath shape = crossPath(4.5, 9.5);
    shape.addRoundedRect(QRectF(1, 1, 12, 12), 2, 2);
    return strokedIcon({14, 14}, shape, colour, 1.3);
}

QImage settingsIcon(const QColor& colour) {
    QImage image = makeCanvas({20, 20});
    QPainter painter(&image);
    smoothen(painter);
    QTransform place;
    // The rotation, though set second, applies to the points first: the wrench turns about its own
    // centre, then moves to the middle of the canvas.
    place.translate(10, 10);
    place.rotate(-45);
    const QPainterPath wrench = place.map(wrenchOutline());
    painter.setPen(QPen(halo, 1.6));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(wrench.translated(0, 0.6));
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPath(wrench);
    return image;
}

}  // namespace skin
