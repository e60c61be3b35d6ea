/*
 * Paints the two halves of a progress bar's look, the filled picture and the empty track, both as
 * stacked pills. The fill is a new image sized by the shared geometry, while the track goes
 * straight into the caller's painter, whose state is restored afterwards.
 */
#include "ProgressBarPicture.h"

#include "Canvas.h"
#include "skin/SkinGeometry.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QPen>

namespace skin {

namespace {

// A radius of half the height turns both ends into full semicircles.
QPainterPath pill(const QRectF& box) {
    QPainterPath path;
    const qreal radius = box.height() / 2.0;
    path.addRoundedRect(box, radius, radius);
    return path;
}

// Diagonal stripes rising to the right, `period` pixels apart.
void paintHatching(QPainter& painter, const QRectF& area, qreal period, const QColor& stripe) {
    // At 45 degrees a pen 5 wide covers about 7.1 pixels along a row, leaving some 2.9 of each 10
    // bare.
    painter.setPen(QPen(stripe, period / 2.0, Qt::SolidLine, Qt::FlatCap));
    // Starts one height left of the area because each line leans right by that much; otherwise the
    // upper left corner would stay bare.
    for (qreal x = area.left() - area.height(); x < area.right() + area.height(); x += period)
        painter.drawLine(QPointF(x, area.bottom()), QPointF(x + area.height(), area.top()));
}

}  // namespace

QImage progressBarPicture() {
    const QSize size = arvenhold::skin::geometry::fileProgress.size();
    QImage image = makeCanvas(size);
    QPainter painter(&image);
    smoothen(painter);
    const QRectF outer(0, 0, size.width(), size.height());
    painter.fillPath(pill(outer), QColor(34, 4, 8));

    const QRectF inner = outer.adjusted(1, 1, -1, -1);
    const QPainterPath face = pill(inner);
    QLinearGradient body(inner.topLeft(), inner.bottomLeft());
    // Kept dark enough that the status line's floral white text, which lies
    // on the bar, contrasts at least 4.5 : 1 with every pixel of it.
    body.setColorAt(0, QColor(168, 26, 30));
    body.setColorAt(0.55, QColor(128, 14, 20));
    body.setColorAt(1, QColor(80, 6, 12));
    painter.fillPath(face, body);

    painter.save();
    // The stripes overrun the area, so the clip keeps them off the dark rim until the restore
    // below.
    painter.setClipPath(face);
    paintHatching(painter, inner, 10, QColor(255, 120, 100, 24));

    QRectF glass = inner.adjusted(3, 0, -3, 0);
    glass.setHeight(inner.height() * 0.45);
    QLinearGradient shine(glass.topLeft(), glass.bottomLeft());
    shine.setColorAt(0, QColor(255, 236, 220, 40));
    shine.setColorAt(1, QColor(255, 236, 220, 6));
    painter.fillPath(pill(glass), shine);
    painter.restore();
    return image;
}

void paintProgressTrack(QPainter& painter, const QRect& place) {
    const QRectF outer(place);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(pill(outer), QColor(70, 48, 50));  // a faint lit lower lip
    // One pixel shorter than the pill beneath, which leaves the lip showing along the bottom.
    const QRectF well = outer.adjusted(0, 0, 0, -1);
    QLinearGradient depth(well.topLeft(), well.bottomLeft());
    depth.setColorAt(0, QColor(2, 1, 2));
    depth.setColorAt(1, QColor(20, 12, 14));
    painter.fillPath(pill(well), depth);
    painter.restore();
}

}  // namespace skin
