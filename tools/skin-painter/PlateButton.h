#pragma once

#include <QImage>
#include <QSize>
#include <QString>

namespace skin {

// The four looks of an action button.
enum class Shade { Resting, Hover, Pressed, Disabled };

// A bevelled plate with a dark rim, a thin gold trim and a red face (grey when
// disabled) carrying `caption` centred in light letters.
QImage captionedPlate(QSize size, Shade shade, const QString& caption, int pixelSize, qreal letterSpacing = 0);

// The same plate carrying three dots, the look of a browse button.
QImage dottedPlate(QSize size, Shade shade);

}  // namespace skin
