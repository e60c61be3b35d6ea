#include "Flags.h"

#include "Canvas.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

namespace skin {

namespace {

constexpr QSize flagSize{28, 18};
const QRectF cloth(1, 1, 26, 16);

// The Union Flag on its 60 x 30 design grid: a blue field, the white saltire of
// St Andrew, the counterchanged red saltire of St Patrick (offset clockwise in
// each quarter) and the red cross of St George on its white border.
void paintUnionFlag(QPainter& painter) {
    const QColor blue(1, 33, 105);
    const QColor red(200, 16, 46);
    painter.save();
    painter.translate(cloth.topLeft());
    painter.scale(cloth.width() / 60.0, cloth.height() / 30.0);
    painter.setClipRect(QRectF(0, 0, 60, 30));
    painter.fillRect(QRectF(0, 0, 60, 30), blue);

    QPainterPath diagonals;
    diagonals.moveTo(0, 0);
    diagonals.lineTo(60, 30);
    diagonals.moveTo(60, 0);
    diagonals.lineTo(0, 30);
    painter.setPen(QPen(Qt::white, 6));
    painter.drawPath(diagonals);

    QPainterPath patrickSide;
    patrickSide.addPolygon(QPolygonF({{30, 15}, {60, 15}, {60, 30}}));
    patrickSide.addPolygon(QPolygonF({{30, 15}, {30, 30}, {0, 30}}));
    patrickSide.addPolygon(QPolygonF({{30, 15}, {0, 15}, {0, 0}}));
    patrickSide.addPolygon(QPolygonF({{30, 15}, {30, 0}, {60, 0}}));
    painter.save();
    painter.setClipPath(patrickSide, Qt::IntersectClip);
    painter.setPen(QPen(red, 4));
    painter.drawPath(diagonals);
    painter.restore();

    QPainterPath cross;
    cross.moveTo(30, 0);
    cross.lineTo(30, 30);
    cross.moveTo(0, 15);
    cross.lineTo(60, 15);
    painter.setPen(QPen(Qt::white, 10, Qt::SolidLine, Qt::FlatCap));
    painter.drawPath(cross);
    painter.setPen(QPen(red, 6, Qt::SolidLine, Qt::FlatCap));
    painter.drawPath(cross);
    painter.restore();
}

// White, blue and red in three equal horizontal bands.
void paintRussianFlag(QPainter& painter) {
    const qreal band = cloth.height() / 3.0;
    painter.fillRect(QRectF(cloth.left(), cloth.top(), cloth.width(), band), QColor(255, 255, 255));
    painter.fillRect(QRectF(cloth.left(), cloth.top() + band, cloth.width(), band), QColor(0, 57, 166));
    painter.fillRect(QRectF(cloth.left(), cloth.top() + 2 * band, cloth.width(), band), QColor(213, 43, 30));
}

// A soft sheen over the upper half and a shade over the lower edge, as if the
// cloth were a glazed tile.
void paintSheen(QPainter& painter) {
    QLinearGradient sheen(cloth.topLeft(), cloth.bottomLeft());
    sheen.setColorAt(0, QColor(255, 255, 255, 80));
    sheen.setColorAt(0.45, QColor(255, 255, 255, 10));
    sheen.setColorAt(0.55, QColor(0, 0, 0, 0));
    sheen.setColorAt(1, QColor(0, 0, 0, 70));
    painter.fillRect(cloth, sheen);
}

QColor frameColour(FlagLook look) {
    switch (look) {
        case FlagLook::Hover:
            return {238, 226, 214};
        case FlagLook::Selected:
            return {214, 176, 100};
        case FlagLook::Resting:
            break;
    }
    return {70, 60, 62};
}

}  // namespace

QImage flagPicture(FlagNation nation, FlagLook look) {
    QImage image = makeCanvas(flagSize);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    if (nation == FlagNation::English)
        paintUnionFlag(painter);
    else
        paintRussianFlag(painter);
    paintSheen(painter);
    if (look == FlagLook::Resting) painter.fillRect(cloth, QColor(12, 8, 10, 120));

    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(frameColour(look), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(0, 0, flagSize.width() - 1, flagSize.height() - 1));
    return image;
}

}  // namespace skin
