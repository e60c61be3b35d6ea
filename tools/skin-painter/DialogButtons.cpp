/*
 * Draws the dialogs' three buttons by passing the geometry's size for each to the shared plate
 * painters, so a button keeps its size in each shade.
 */
#include "DialogButtons.h"

#include "skin/SkinGeometry.h"

namespace skin {

QImage changeButtonPicture(Shade shade) {
    return captionedPlate(arvenhold::skin::geometry::settingsApplyButton.size(), shade, QStringLiteral("Change"), 11);
}

QImage browseButtonPicture(Shade shade) {
    return dottedPlate(arvenhold::skin::geometry::settingsBrowseButton.size(), shade);
}

QImage okButtonPicture(Shade shade) {
    return captionedPlate(arvenhold::skin::geometry::errorOkButton.size(), shade, QStringLiteral("OK"), 11);
}

}  // namespace skin
