#pragma once

#include <QImage>
#include <QString>

namespace arvenhold::skin {

// The picture compiled into the program as ":/skin/<file>" (for example
// "background.png"); a null image when there is no such picture.
QImage skinPicture(const QString& file);

}  // namespace arvenhold::skin
