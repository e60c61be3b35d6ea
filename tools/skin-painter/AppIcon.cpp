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
constexpr double horizon = 196;
const QRectF tile{8, 8, 240, 240};
constexpr double tileRadius = 46;

// Below this size the detailed castle turns to mush: the bold outline is used.
constexpr int smallestDetailedSize = 48;

QPainterPath tileShape(double inset)
{
    QPainterPath shape;
    shape.addRoundedRect(tile.adjusted(inset, inset, -inset, -inset), tileRadius - inset, tileRadius - inset);
    return shape;
}

// Night sky above an ember glow on the horizon, dark ground below it.
void paintSky(QPainter& painter)
{
    QLinearGradient sky(0, tile.top(), 0, horizon);
    sky.setColorAt(0, QColor(20, 12, 30));
    sky.setColorAt(0.55, QColor(58, 20, 44));
    sky.setColorAt(0.85, QColor(150, 36, 36));
    sky.setColorAt(1, palette::emberRed);
    painter.fillRect(QRectF(tile.left(), tile.top(), tile.width(), horizon - tile.top()), sky);
    painter.fillRect(QRectF(tile.left(), horizon, tile.width(), tile.bottom() - horizon), palette::ink);
}

void paintMoon(QPainter& painter)
{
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

// A square tower with a pointed roof, standing on `baseY`.
QPainterPath roofedTower(double centreX, double width, double height, double roof)
{
    QPainterPath shape;
    shape.addRect(QRectF(centreX - width / 2, horizon - height, width, height + 1));
    QPainterPath cone;
    cone.moveTo(centreX - width / 2 - 6, horizon - height);
    cone.lineTo(centreX, horizon - height - roof);
    cone.lineTo(centreX + width / 2 + 6, horizon - height);
    cone.closeSubpath();
    return shape.united(cone);
}

void paintBoldCastle(QPainter& painter)
{
    QPainterPath castle;
    castle.addRect(QRectF(52, horizon - 62, 152, 63));
    castle = castle.united(roofedTower(128, 52, 118, 52));
    castle = castle.united(roofedTower(60, 36, 86, 40));
    castle = castle.united(roofedTower(196, 36, 86, 40));
    painter.fillPath(castle, palette::ink);
    painter.fillRect(QRectF(120, horizon - 90, 16, 26), QColor(255, 186, 96));
}

void paintDetailedCastle(QPainter& painter)
{
    painter.save();
    painter.translate(128, horizon);
    painter.scale(1.45, 1.45);
    paintCastle(painter, 0, 0);
    painter.restore();
}

// A dark rim and, inside it, a gold trim no thinner than one pixel.
void paintTrim(QPainter& painter, double pixel)
{
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(palette::ink, std::max(4.0, 1.5 * pixel)));
    painter.drawPath(tileShape(0));
    const double trimWidth = std::max(3.0, pixel);
    painter.setPen(QPen(palette::gold, trimWidth));
    painter.drawPath(tileShape(std::max(7.0, 1.5 * pixel)));
}

} // namespace

std::vector<int> applicationIconSizes()
{
    return {16, 22, 24, 32, 48, 64, 128, 256, 512};
}

QImage applicationIcon(int size)
{
    QImage image = makeCanvas({size, size});
    QPainter painter(&image);
    smoothen(painter);
    const double scale = size / grid;
    painter.scale(scale, scale);
    const double pixel = 1 / scale;  // one device pixel in grid units

    painter.save();
    painter.setClipPath(tileShape(0));
    paintSky(painter);
    if (size >= smallestDetailedSize) {
        paintMoon(painter);
        paintDetailedCastle(painter);
    } else {
        paintBoldCastle(painter);
    }
    painter.restore();
    paintTrim(painter, pixel);
    return image;
}

} // namespace skin
