#pragma once

#include "PictureCatalogue.h"

#include <QString>
#include <vector>

namespace skin {

// Writes a Qt resource collection `fileName` in `folder` that lists every
// picture under the prefix "/skin", so each loads as ":/skin/<file>".
bool writeResourceList(const QString& folder, const QString& fileName, const std::vector<PictureEntry>& pictures);

}  // namespace skin
