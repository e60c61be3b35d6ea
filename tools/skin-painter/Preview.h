#pragma once

#include <QString>

namespace skin {

// Composes mock-ups of the main window and both dialogs from the pictures in
// `pictureFolder` (resting, hover, busy, settings, error, and an enlarged sheet
// of the small pictures) and writes them as PNGs into `previewFolder`, so the
// skin can be judged as a whole without building the launcher.
bool writePreviews(const QString& pictureFolder, const QString& previewFolder);

}  // namespace skin
