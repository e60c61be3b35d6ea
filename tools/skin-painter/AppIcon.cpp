#include "AppIcon.h"

#include "Canvas.h"
#include "CastleSilhouette.h"
#include "Palette.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRadialGradient>
#include <algorithm>

namespace skin {

namespace {

// Every shape is laid out on a 256 x 256 grid and scaled to the wanted size.
constexpr double grid = 256;
constexpr double horizon = 192;
const QRectF tile{8, 8, 240, 240};
constexpr double tileRadius = 46;

// Below this size the detailed castle turns to mush: the bold outline is used.
constexpr int smallestDetailedSize = 48;

QPainterPath tileShape(double inset) {
    QPainterPath shape;
    shape.addRoundedRect(tile.adjusted(inset, inset, -inset, -inset), tileRadius - inset, tileRadius - inset);
    return shape;
}

// Night sky warming to an ember glow on the horizon, a dark hill below it.
void paintLandscape(QPainter& painter) {
    QLinearGradient sky(0, tile.top(), 0, horizon);
    sky.setColorAt(0, QColor(28, 14, 40));
    sky.setColorAt(0.45, QColor(92, 26, 52));
    sky.setColorAt(0.8, QColor(190, 46, 40));
    sky.setColorAt(1, palette::emberRed);
    painter.fillRect(tile, sky);
    QPainterPath hill;
    hill.moveTo(tile.left(), horizon + 10);
    hill.quadTo(128, horizon - 14, tile.right(), horizon + 10);
    hill.lineTo(tile.right(), tile.bottom());
    hill.lineTo(tile.left(), tile.bottom());
    hill.closeSubpath();
    painter.fillPath(hill, palette::smoke);
}

void paintMoon(QPainter& painter) {
    const QPointF centre(186, 66);
    QRadialGradient glow(centre, 46);
    glow.setColorAt(0, QColor(236, 212, 160, 110));
    glow.setColorAt(1, QColor(236, 212, 160, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(glow);
    painter.drawEllipse(centre, 46, 46);
    painter.setBrush(palette::paleGold);
    painter.drawEllipse(centre, 20, 20);
}

// A square tower with a pointed roof, standing on the horizon.
QPainterPath roofedTower(double centreX, double width, double height, double roof) {
    QPainterPath shape;
    shape.addRect(QRectF(centreX - width / 2, horizon - height, width, height + 1));
    QPainterPath cone;
    cone.moveTo(centreX - width / 2 - 6, horizon - height);
    cone.lineTo(centreX, horizon - height - roof);
    cone.lineTo(centreX + width / 2 + 6, horizon - height);
    cone.closeSubpath();
    return shape.united(cone);
}

void paintBoldCastle(QPainter& painter) {
    QPainterPath castle;
    castle.addRect(QRectF(64, horizon - 56, 128, 57));
    castle = castle.united(roofedTower(128, 48, 104, 48));
    castle = castle.united(roofedTower(70, 32, 76, 36));
    castle = castle.united(roofedTower(186, 32, 76, 36));
    painter.fillPath(castle, palette::ink);
    painter.fillRect(QRectF(120, horizon - 80, 16, 24), QColor(255, 186, 96));
}

void paintDetailedCastle(QPainter& painter) {
    painter.save();
    painter.translate(128, horizon);
    painter.scale(1.45, 1.45);
    paintCastle(painter, 0, 0);
    painter.restore();
}

// A gold trim no thinner than one pixel; from 48 pixels up with a dark rim
// around it, which small sizes leave out to keep room for the castle.
void paintTrim(QPainter& painter, double pixel, bool detailed) {
    painter.setBrush(Qt::NoBrush);
    if (detailed) {
        painter.setPen(QPen(palette::ink, std::max(4.0, 1.5 * pixel)));
        painter.drawPath(tileShape(0));
    }
    const double trimWidth = std::max(3.0, pixel);
    painter.setPen(QPen(palette::gold, trimWidth));
    painter.drawPath(tileShape(detailed ? std::max(7.0, 1.5 * pixel) : trimWidth / 2));
}

}  // namespace

std::vector<int> applicationIconSizes() { return {16, 22, 24, 32, 48, 64, 128, 256, 512}; }

QImage applicationIcon(int size) {
    QImage image = makeCanvas({size, size});
    QPainter painter(&image);
    smoothen(painter);
    const double scale = size / grid;
    painter.scale(scale, scale);
    const double pixel = 1 / scale;  // one device pixel in grid units

    painter.save();
    painter.setClipPath(tileShape(0));
    paintLandscape(painter);
    const bool detailed = size >= smallestDetailedSize;
    if (detailed) {
        paintMoon(painter);
        paintDetailedCastle(painter);
    } else {
        paintBoldCastle(painter);
    }
    painter.restore();
    paintTrim(painter, pixel, detailed);
    return image;
}

}  // namespace skin
