#pragma once

#include "PlateButton.h"

#include <QImage>

namespace skin {

// The dialogs' buttons in a given shade, shared by the resting looks painted
// into the dialog backgrounds and the separate hover and pressed pictures.
QImage changeButtonPicture(Shade shade);  // 90 x 19, "Change"
QImage browseButtonPicture(Shade shade);  // 26 x 21, three dots
QImage okButtonPicture(Shade shade);      // 90 x 19, "OK"

}  // namespace skin
