/*
 * Paints the two dialog pictures as whole-window images, so a dialog's shadow, panel, captions and
 * resting buttons come as one background. Both start from the same frame, then reopen a painter on
 * it and add their own text and buttons. Positions of the panel and buttons come from the shared
 * geometry, while the caption rows are plain numbers here and have to be moved by hand if the
 * panel moves.
 */
#include "DialogBackgrounds.h"

#include "Canvas.h"
#include "Palette.h"
#include "PlateButton.h"
#include "skin/SkinGeometry.h"
#include "Typeface.h"
#include "WindowIcons.h"
#include "DialogButtons.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>

namespace skin {

namespace {

namespace g = arvenhold::skin::geometry;

const QColor captionColour(222, 206, 232);
const QColor textShadow(0, 0, 0, 170);

// The veil, the panel and its trim: a crimson edge and a faint gold inner line.
QImage dialogFrame() {
    QImage image(g::windowSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0, 0, 0, 128));
    QPainter painter(&image);
    // Source mode overwrites the half-transparent black with the panel colour instead of blending
    // the two; normal blending has to return before the translucent trim is drawn.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(g::dialogPanel, palette::dialogNavy);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);

    painter.setPen(QColor(150, 26, 44));
    // A one-pixel outline covers one column and row more than its rectangle, so the size shrinks
    // by one to stay on the panel. The inner line follows the same rule: 3 in at the left and 4
    // off at the right leave three pixels on both sides.
    painter.drawRect(g::dialogPanel.adjusted(0, 0, -1, -1));
    painter.setPen(QColor(150, 124, 84, 150));
    painter.drawRect(g::dialogPanel.adjusted(3, 3, -4, -4));

    QLinearGradient accent(g::dialogPanel.left(), 0, g::dialogPanel.right(), 0);
    accent.setColorAt(0, QColor(200, 30, 50, 0));
    accent.setColorAt(0.5, QColor(220, 40, 60, 230));
    accent.setColorAt(1, QColor(200, 30, 50, 0));
    painter.fillRect(QRect(g::dialogPanel.left() + 4, g::dialogPanel.top() + 1, g::dialogPanel.width() - 8, 1), accent);
    return image;
}

// Draws `text` so that the tops of its capitals sit on row `capTop`.
void drawTextFromCapTop(QPainter& painter, const QFont& font, qreal left, qreal capTop, const QString& text,
                        const QColor& colour) {
    painter.setFont(font);
    // drawText places text by its baseline, so the capital height is added to the wanted top row.
    const qreal baseline = capTop + QFontMetricsF(font).capHeight();
    painter.setPen(textShadow);
    painter.drawText(QPointF(left, baseline + 1), text);
    painter.setPen(colour);
    painter.drawText(QPointF(left, baseline), text);
}

// Draws `text` centred on the panel, capitals starting on row `capTop`.
void drawCentredLine(QPainter& painter, const QFont& font, qreal capTop, const QString& text, const QColor& colour) {
    const qreal textWidth = QFontMetricsF(font).horizontalAdvance(text);
    // Half the text width left of the panel's middle; the result is rounded so the line starts on
    // a whole pixel.
    const qreal left = QRectF(g::dialogPanel).center().x() + 0.5 - textWidth / 2;
    drawTextFromCapTop(painter, font, std::round(left), capTop, text, colour);
}

void paintPathBox(QPainter& painter) {
    const QRect box = g::settingsPathBox;
    painter.fillRect(box, QColor(8, 5, 22));
    painter.setPen(QColor(4, 2, 12));
    painter.drawLine(box.topLeft(), box.topRight());
    painter.drawLine(box.topLeft(), box.bottomLeft());
    painter.setPen(QColor(70, 58, 112));
    // The light edges come last and so take the two corners they share with the dark ones, which
    // makes the box look sunken.
    painter.drawLine(box.bottomLeft(), box.bottomRight());
    painter.drawLine(box.topRight(), box.bottomRight());
}

}  // namespace

QImage settingsDialogBackground() {
    QImage image = dialogFrame();
    QPainter painter(&image);
    smoothen(painter);
    const QFont caption = captionFont(12, QFont::Bold);
    drawTextFromCapTop(painter, caption, 207, 156, QStringLiteral("Select:"), captionColour);
    drawTextFromCapTop(painter, caption, 207, 185, QStringLiteral("Last update:"), captionColour);
    drawTextFromCapTop(painter, caption, 207, 216, QStringLiteral("Location game files:"), captionColour);
    paintPathBox(painter);
    // The button lands at the corner of the same rectangle that gives its hover picture its size,
    // so the two line up.
    painter.drawImage(g::settingsBrowseButton.topLeft(), browseButtonPicture(Shade::Resting));
    painter.drawImage(g::settingsApplyButton.topLeft(), changeButtonPicture(Shade::Resting));
    painter.drawImage(g::settingsCloseMark.topLeft(), framedCrossIcon(palette::iconRest));
    return image;
}

QImage errorDialogBackground() {
    QImage image = dialogFrame();
    QPainter painter(&image);
    smoothen(painter);
    drawCentredLine(painter, captionFont(15, QFont::Bold), 187, QStringLiteral("Error while connecting to the server!"),
                    QColor(244, 96, 96));
    drawCentredLine(painter, captionFont(13, QFont::Normal), 205, QStringLiteral("Please, restart the launcher."),
                    captionColour);
    painter.drawImage(g::errorOkButton.topLeft(), okButtonPicture(Shade::Resting));
    return image;
}

}  // namespace skin
