#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <functional>
#include <vector>

namespace skin {

// One picture of the skin: its file name, the size its control expects, the
// controls that show it, and how to draw it.
struct PictureEntry {
    QString file;
    QSize size;
    QString usedBy;
    std::function<QImage()> paint;
};

// Every picture the launcher's windows load, in the order they are listed.
std::vector<PictureEntry> pictureCatalogue();

}  // namespace skin
