#pragma once

#include <QImage>
#include <QPainter>
#include <QRect>

namespace skin {

// The 398 x 19 picture both progress bars fill and outline their pill shape
// with: red with diagonal hatching, a glassy top and a dark rim.
QImage progressBarPicture();

// The empty, recessed pill a progress bar runs in, painted into the backdrop.
void paintProgressTrack(QPainter& painter, const QRect& place);

}  // namespace skin
