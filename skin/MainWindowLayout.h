#pragma once

#include "skin/Scene.h"
#include "skin/SkinGeometry.h"

#include <QString>

namespace arvenhold::skin {

inline constexpr int mainWindowWidth = geometry::windowSize.width();
inline constexpr int mainWindowHeight = geometry::windowSize.height();

// Adds the main window's 55 controls to an empty 700 x 450 scene, in paint
// order, as they are at load: the container "Layout1", the background
// "MAIN_FORM", the image groups of every button, tab and flag, the two bars
// (full), the browser area "ChromiumFMX1" (empty rectangle until start-up
// places it), the server names "SERVER 1".."SERVER 4", and the labels
// "STATUS" and "FILES_TOTAL" (hidden). Pictures come from skinPicture().
void buildMainWindowLayout(Scene& scene);

// Family used for the status line and the file count: "Arial Unicode MS"
// when installed, else the closest installed sans-serif family.
QString statusFontFamily();

}  // namespace arvenhold::skin
