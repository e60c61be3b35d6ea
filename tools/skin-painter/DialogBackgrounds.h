#pragma once

#include <QImage>

namespace skin {

// Backgrounds of the two dialogs, 700 x 450: black at half opacity over the
// whole window except an opaque dark navy panel, on which the resting looks of
// the dialog's captions and buttons are painted.
QImage settingsDialogBackground();
QImage errorDialogBackground();

}  // namespace skin
