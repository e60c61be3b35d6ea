/*
 * Paints a fixed-size icon in layers: a dusk gradient on a rounded tile, the ground and castle
 * clipped to that tile, and the rim on top.
 */
#include "ApplicationIcon.h"

#include "Canvas.h"
#include "CastleSilhouette.h"
#include "Palette.h"

#include <QPainterPath>
#include <QPen>
#include <QRadialGradient>

namespace skin {

namespace {

constexpr int side = 256;
constexpr qreal castleScale = 1.5;

QPainterPath tile() {
    QPainterPath path;
    path.addRoundedRect(QRectF(6, 6, side - 12, side - 12), 44, 44);
    return path;
}

}  // namespace

QImage applicationIconPicture() {
    QImage image = makeCanvas(QSize(side, side));
    QPainter painter(&image);
    smoothen(painter);
    const QPainterPath face = tile();

    QRadialGradient dusk(QPointF(side / 2.0, side * 0.62), side * 0.62);
    dusk.setColorAt(0, palette::emberRed);
    dusk.setColorAt(0.45, palette::ruleRed.darker(160));
    dusk.setColorAt(1, palette::ink);
    painter.fillPath(face, dusk);

    painter.save();
    painter.setClipPath(face);
    // The ground starts at 212 and the castle stands at 214, so its foot sinks into the same dark
    // colour without a gap.
    painter.fillRect(QRectF(0, 212, side, side - 212), palette::ink);
    painter.translate(side / 2.0, 214);
    painter.scale(castleScale, castleScale);
    paintCastle(painter, 0, 0);
    painter.restore();

    painter.setBrush(Qt::NoBrush);
    // Drawn after restore(), as the clip would cut off the outer half of this stroke.
    painter.setPen(QPen(palette::gold, 6));
    painter.drawPath(face);
    return image;
}

}  // namespace skin
