#pragma once

#include "skin/Scene.h"

#include <QImage>
#include <QPainter>

namespace arvenhold::skin::testing {

// The scene painted on a transparent canvas of its size, as plain ARGB.
inline QImage render(const Scene& scene) {
    QImage canvas(scene.size(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    scene.paint(painter);
    painter.end();
    return canvas.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace arvenhold::skin::testing
