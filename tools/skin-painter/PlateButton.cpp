/*
 * Draws button plates as stacked layers on a fresh canvas: dark rim, trim, face, then a shine or
 * an inner shadow, with a caption or three dots on top. Both public functions run the same plate
 * painter first, since every later layer covers the earlier ones. The shade picks one set of
 * colours for all layers and, when pressed, moves the content down while the plate itself stays
 * put.
 */
#include "PlateButton.h"

#include "Canvas.h"
#include "Typeface.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace skin {

namespace {

// The brace lists in coloursOf fill these fields by position, so reordering them silently swaps
// colours.
struct PlateColours {
    QColor faceTop;
    QColor faceBottom;
    QColor trim;
    QColor lettering;
    // Alpha of the shine at its top edge, 0-255. Zero also makes paintPlate draw the inner shadow
    // instead.
    int glossAlpha;
};

PlateColours coloursOf(Shade shade) {
    switch (shade) {
        case Shade::Hover:
            return {{222, 54, 48}, {150, 22, 26}, {240, 214, 150}, {255, 255, 255}, 58};
        case Shade::Pressed:
            // The face runs from dark to lighter here, the reverse of the other shades, so the
            // plate looks hollow.
            return {{96, 10, 14}, {140, 22, 24}, {150, 116, 68}, {232, 212, 204}, 0};
        case Shade::Disabled:
            return {{104, 100, 102}, {62, 58, 60}, {128, 124, 124}, {196, 192, 192}, 30};
        case Shade::Resting:
            break;
    }
    // Resting leaves the switch and lands here, as would a value outside the enum.
    return {{192, 36, 36}, {112, 14, 18}, {200, 164, 98}, {255, 246, 232}, 50};
}

// The content of a pressed plate sits a pixel lower, as if pushed in.
qreal pressOffset(Shade shade) { return shade == Shade::Pressed ? 1.0 : 0.0; }

QPainterPath roundedPath(const QRectF& box, qreal radius) {
    QPainterPath path;
    path.addRoundedRect(box, radius, radius);
    return path;
}

void paintPlate(QPainter& painter, QSize size, Shade shade) {
    const PlateColours colours = coloursOf(shade);
    // A quarter of the height, capped at 6: a plate 19 high gets 4.75, one 24 or higher gets 6.
    const qreal radius = std::min(size.height() / 4.0, 6.0);
    const QRectF outer(0, 0, size.width(), size.height());

    // Each layer inward is inset by one pixel and loses one from its corner radius, which keeps
    // the rim and trim evenly thick around the corners.
    painter.fillPath(roundedPath(outer, radius + 1), QColor(16, 4, 6));

    const QRectF trimBox = outer.adjusted(1, 1, -1, -1);
    QLinearGradient trim(trimBox.topLeft(), trimBox.bottomLeft());
    trim.setColorAt(0, colours.trim.lighter(125));
    trim.setColorAt(1, colours.trim.darker(150));
    painter.fillPath(roundedPath(trimBox, radius), trim);

    const QRectF face = trimBox.adjusted(1, 1, -1, -1);
    QLinearGradient body(face.topLeft(), face.bottomLeft());
    body.setColorAt(0, colours.faceTop);
    body.setColorAt(1, colours.faceBottom);
    painter.fillPath(roundedPath(face, std::max(radius - 1, 1.0)), body);

    if (colours.glossAlpha > 0) {
        QRectF gloss = face.adjusted(1, 0, -1, 0);
        gloss.setHeight(face.height() * 0.48);
        QLinearGradient shine(gloss.topLeft(), gloss.bottomLeft());
        shine.setColorAt(0, QColor(255, 255, 255, colours.glossAlpha));
        // Integer division: 58 fades to 11, 50 to 10 and 30 to 6.
        shine.setColorAt(1, QColor(255, 255, 255, colours.glossAlpha / 5));
        painter.fillPath(roundedPath(gloss, std::max(radius - 1, 1.0)), shine);
    } else {
        // A pressed plate shows an inner shadow along its top edge instead of a shine.
        QRectF shadow = face;
        // A face 15 high gets a shadow of 4.5; below 10 the minimum of 3 takes over.
        shadow.setHeight(std::max(3.0, face.height() * 0.3));
        QLinearGradient dusk(shadow.topLeft(), shadow.bottomLeft());
        dusk.setColorAt(0, QColor(0, 0, 0, 120));
        dusk.setColorAt(1, QColor(0, 0, 0, 0));
        painter.fillPath(roundedPath(shadow, std::max(radius - 1, 1.0)), dusk);
    }
}

// Large plates get an inner gold line and a small diamond either side of the
// caption, the trim of a main action.
void paintOrnament(QPainter& painter, QSize size, Shade shade, qreal captionWidth) {
    const PlateColours colours = coloursOf(shade);
    QColor line = colours.trim;
    line.setAlpha(110);
    painter.setPen(QPen(line, 1));
    painter.setBrush(Qt::NoBrush);
    // The half pixel centres the one-pixel line on a pixel row or column, so it stays crisp.
    const QRectF inset = QRectF(0, 0, size.width(), size.height()).adjusted(4.5, 4.5, -4.5, -4.5);
    painter.drawRoundedRect(inset, 3, 3);

    const qreal middle = size.height() / 2.0 + pressOffset(shade);
    // Diamonds reach 3.5 from their centre, leaving 7.5 clear beside the caption.
    const qreal reach = captionWidth / 2 + 11;
    painter.setPen(Qt::NoPen);
    for (const qreal side : {-1.0, 1.0}) {
        const QPointF at(size.width() / 2.0 + side * reach, middle);
        const QPolygonF diamond(
            {at + QPointF(0, -3.5), at + QPointF(3.5, 0), at + QPointF(0, 3.5), at + QPointF(-3.5, 0)});
        painter.setBrush(QColor(30, 0, 0, 150));
        painter.drawPolygon(diamond.translated(0, 1));
        painter.setBrush(colours.trim.lighter(115));
        painter.drawPolygon(diamond);
    }
}

// At 19 high, the inner line would leave only 10 pixels for the caption.
constexpr int ornamentedHeight = 30;

}  // namespace

QImage captionedPlate(QSize size, Shade shade, const QString& caption, int pixelSize, qreal letterSpacing) {
    QImage image = makeCanvas(size);
    QPainter painter(&image);
    smoothen(painter);
    paintPlate(painter, size, shade);
    // The ornament is measured with this same font, letter spacing included, so the diamonds
    // follow the caption's real width.
    const QFont font = captionFont(pixelSize, QFont::Bold, letterSpacing);
    if (size.height() >= ornamentedHeight)
        paintOrnament(painter, size, shade, QFontMetricsF(font).horizontalAdvance(caption));
    painter.setFont(font);
    // The box moves without shrinking, so a pressed caption drops by exactly one pixel.
    const QRectF box = QRectF(0, pressOffset(shade), size.width(), size.height());
    drawShadowedText(painter, box, Qt::AlignCenter, caption, coloursOf(shade).lettering, QColor(30, 0, 0, 190));
    return image;
}

QImage dottedPlate(QSize size, Shade shade) {
    QImage image = makeCanvas(size);
    QPainter painter(&image);
    smoothen(painter);
    paintPlate(painter, size, shade);
    const QPointF centre(size.width() / 2.0, size.height() / 2.0 + 1.5 + pressOffset(shade));
    // On a 26 x 21 plate the gap is about 5.8, putting dots near x 7.2, 13 and 18.8, at y 12, or
    // 13 when pressed.
    const qreal gap = size.width() / 4.5;
    painter.setPen(Qt::NoPen);
    for (int dot = -1; dot <= 1; ++dot) {
        const QPointF at = centre + QPointF(dot * gap, 0);
        painter.setBrush(QColor(30, 0, 0, 190));
        painter.drawEllipse(at + QPointF(0, 1), 1.6, 1.6);
        painter.setBrush(coloursOf(shade).lettering);
        painter.drawEllipse(at, 1.6, 1.6);
    }
    return image;
}

}  // namespace skin
