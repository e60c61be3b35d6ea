#pragma once

#include <QImage>
#include <QSize>

namespace skin {

// A dusky fantasy landscape: a gradient sky with stars and a misty moon, layered
// mountain ranges, a castle on a crag, drifting mist and a pine-clad foreground,
// finished with a vignette and fine grain. Fully opaque and seeded, so the same
// size always gives the same picture.
QImage duskScene(QSize size);

}  // namespace skin
