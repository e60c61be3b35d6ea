#pragma once

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QRectF>
#include <QString>

namespace skin {

// The family every caption uses: "Arial Unicode MS" when the machine has it,
// otherwise the closest installed sans face.
QString captionFamily();

// A crisp caption font of `pixelSize` pixels: antialiased and fully hinted.
QFont captionFont(int pixelSize, QFont::Weight weight = QFont::Bold, qreal letterSpacing = 0);

// Draws `text` aligned in `box` with a soft dark shadow one pixel below it,
// which lifts light lettering off a coloured plate.
void drawShadowedText(QPainter& painter, const QRectF& box, int alignment, const QString& text, const QColor& colour,
                      const QColor& shadow);

}  // namespace skin
