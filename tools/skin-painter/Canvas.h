#pragma once

#include <QImage>
#include <QPainter>
#include <QRect>
#include <cstdint>

namespace skin {

// A fully transparent picture of the given size, ready to paint on.
QImage makeCanvas(QSize size);

// Switches on the smooth rendering every picture uses.
void smoothen(QPainter& painter);

// Sprinkles seeded luminance noise over `area` of an image: each pixel is
// lightened or darkened by up to `strength` (0-255), keeping its alpha, so flat
// gradients read as a painted surface rather than a flat fill.
void addGrain(QImage& image, QRect area, int strength, std::uint64_t seed);

}  // namespace skin
