/*
 * Holds the canvas set-up and the grain that the painting code shares; pixels are premultiplied,
 * which the grain has to respect.
 */
#include "Canvas.h"

#include "Random.h"

#include <algorithm>

namespace skin {

QImage makeCanvas(QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // QImage leaves new pixels uninitialised, so they must be cleared.
    image.fill(Qt::transparent);
    return image;
}

void smoothen(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
}

namespace {

// A premultiplied channel may not exceed its alpha.
int clampedChannel(int value, int alpha) { return std::clamp(value, 0, alpha); }

}  // namespace

void addGrain(QImage& image, QRect area, int strength, std::uint64_t seed) {
    Random random(seed);
    // Clipping keeps the direct scan line access inside the image.
    const QRect clipped = area & image.rect();
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            const QRgb pixel = line[x];
            const int alpha = qAlpha(pixel);
            // The shift shrinks with alpha: strength 10 at alpha 51 moves a channel by at most 2.
            const int shift = static_cast<int>(random.between(-strength, strength) * alpha / 255.0);
            line[x] = qRgba(clampedChannel(qRed(pixel) + shift, alpha), clampedChannel(qGreen(pixel) + shift, alpha),
                            clampedChannel(qBlue(pixel) + shift, alpha), alpha);
        }
    }
}

}  // namespace skin
