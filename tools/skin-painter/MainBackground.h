#pragma once

#include <QImage>

namespace skin {

// The opaque 700 x 450 picture behind every control of the main window: the
// dark top bar with the resting flags and window icons, the dusk scene in the
// news band, the red rule, and the bottom panel with the empty bar tracks.
QImage mainBackground();

}  // namespace skin
