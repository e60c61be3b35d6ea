#pragma once

#include <QImage>

namespace skin {

// Server tab under the pointer: a red glow rising from the bottom, a red rule
// along the bottom edge and a small pointer at its centre.
QImage tabHoverPicture();

// Selected server tab: a red glow falling from the top edge.
QImage tabSelectedPicture();

// The thin vertical rule between two tabs, 1 x 39.
QImage separatorPicture();

}  // namespace skin
