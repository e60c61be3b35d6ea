#pragma once

#include <QColor>
#include <QImage>

namespace skin {

// The small window icons of the top bar, each drawn in one colour over a faint
// dark halo so it stays readable on any backdrop.
QImage closeIcon(const QColor& colour);        // 14 x 14, a diagonal cross
QImage minimiseIcon(const QColor& colour);     // 14 x 14, a low bar
QImage settingsIcon(const QColor& colour);     // 20 x 20, a wrench
QImage framedCrossIcon(const QColor& colour);  // 14 x 14, a cross in a square frame

}  // namespace skin
