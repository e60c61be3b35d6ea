#pragma once

#include <QPainter>

namespace skin {

// A castle in silhouette standing on row `baseY`, centred on `centreX`: curtain
// wall, keep and four roofed towers with battlements, two red pennants and
// warm lit windows.
void paintCastle(QPainter& painter, double centreX, double baseY);

}  // namespace skin
