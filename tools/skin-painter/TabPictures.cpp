/*
 * Paints the overlays and the divider of the server tabs as translucent gradients on fresh
 * canvases. The hover and selected looks mirror each other, one glowing from the bottom edge and
 * the other from the top, and share the same red and the same fading rule. Each function is
 * independent and takes its size from the shared geometry.
 */
#include "TabPictures.h"

#include "Canvas.h"
#include "skin/SkinGeometry.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace skin {

namespace {

constexpr int width = arvenhold::skin::geometry::tabSize.width();
constexpr int height = arvenhold::skin::geometry::tabSize.height();

QColor red(int alpha) { return QColor(214, 34, 38, alpha); }

// A horizontal rule that fades out towards both ends.
void paintFadingRule(QPainter& painter, const QRectF& rule, const QColor& colour) {
    QLinearGradient fade(rule.topLeft(), rule.topRight());
    // The same colour at zero alpha, so only the opacity changes along the fade. A rule 120 wide
    // is at full strength from 24 to 96.
    QColor clear = colour;
    clear.setAlpha(0);
    fade.setColorAt(0, clear);
    fade.setColorAt(0.2, colour);
    fade.setColorAt(0.8, colour);
    fade.setColorAt(1, clear);
    painter.fillRect(rule, fade);
}

}  // namespace

QImage tabHoverPicture() {
    QImage image = makeCanvas(arvenhold::skin::geometry::tabSize);
    QPainter painter(&image);
    smoothen(painter);
    // Centred on the bottom edge. On a tab of 120 by 40 the radius is 66, so the glow still
    // reaches the top edge, at an alpha of about 30.
    QRadialGradient glow(QPointF(width / 2.0, height), width * 0.55);
    glow.setColorAt(0, red(92));
    glow.setColorAt(0.6, red(30));
    glow.setColorAt(1, red(0));
    painter.fillRect(image.rect(), glow);

    paintFadingRule(painter, QRectF(0, height - 2, width, 2), red(235));

    QPainterPath pointer;
    // The base sits on the upper edge of the two-pixel rule, so the triangle appears to grow out
    // of it.
    pointer.moveTo(width / 2.0 - 5, height - 2);
    pointer.lineTo(width / 2.0, height - 7);
    pointer.lineTo(width / 2.0 + 5, height - 2);
    pointer.closeSubpath();
    painter.fillPath(pointer, QColor(236, 64, 60));
    return image;
}

QImage tabSelectedPicture() {
    QImage image = makeCanvas(arvenhold::skin::geometry::tabSize);
    QPainter painter(&image);
    smoothen(painter);
    QRadialGradient glow(QPointF(width / 2.0, 0), width * 0.6);
    glow.setColorAt(0, red(120));
    glow.setColorAt(0.55, red(38));
    glow.setColorAt(1, red(0));
    painter.fillRect(image.rect(), glow);

    QLinearGradient veil(0, 0, 0, height);
    veil.setColorAt(0, red(60));
    // Beyond the last stop a gradient keeps its final colour, so the veil leaves the lower half
    // untouched.
    veil.setColorAt(0.5, red(0));
    painter.fillRect(image.rect(), veil);

    paintFadingRule(painter, QRectF(0, 0, width, 2), QColor(240, 70, 64, 240));
    return image;
}

QImage separatorPicture() {
    QImage image = makeCanvas(arvenhold::skin::geometry::separatorSize);
    QPainter painter(&image);
    QLinearGradient rule(0, 0, 0, arvenhold::skin::geometry::separatorSize.height());
    rule.setColorAt(0, QColor(120, 84, 84, 0));
    // At 39 pixels high the line is at full strength from about row 12 to row 27 and fades towards
    // both ends.
    rule.setColorAt(0.3, QColor(150, 100, 96, 200));
    rule.setColorAt(0.7, QColor(150, 100, 96, 200));
    rule.setColorAt(1, QColor(120, 84, 84, 0));
    painter.fillRect(image.rect(), rule);
    return image;
}

}  // namespace skin
