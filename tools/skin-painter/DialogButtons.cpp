#include "DialogButtons.h"

#include "SkinGeometry.h"

namespace skin {

QImage changeButtonPicture(Shade shade)
{
    return captionedPlate(geometry::settingsApplyButton.size(), shade, QStringLiteral("Change"), 11);
}

QImage browseButtonPicture(Shade shade)
{
    return dottedPlate(geometry::settingsBrowseButton.size(), shade);
}

QImage okButtonPicture(Shade shade)
{
    return captionedPlate(geometry::errorOkButton.size(), shade, QStringLiteral("OK"), 11);
}

} // namespace skin
