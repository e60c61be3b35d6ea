#pragma once

#include <QImage>
#include <vector>

namespace skin {

// The pixel sizes the application icon is drawn at: the sizes desktops look
// for in the hicolor icon theme.
std::vector<int> applicationIconSizes();

// The launcher's application icon, `size` x `size` pixels: a castle at dusk on
// a rounded tile with a gold trim. From 48 pixels up it shows the skin's own
// castle with lit windows and pennants; smaller sizes show a bolder three-tower
// outline that stays readable at a glance.
QImage applicationIcon(int size);

}  // namespace skin
