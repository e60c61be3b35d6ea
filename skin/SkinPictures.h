#pragma once

#include <QIcon>
#include <QImage>
#include <QString>

namespace arvenhold::skin {

// The picture compiled into the program as ":/skin/<file>" (for example
// "background.png"); a null image when there is no such picture.
QImage skinPicture(const QString& file);

// The launcher's window icon (the picture "application_icon.png"), which the
// system scales for the taskbar, Alt-Tab and title bars. Main thread.
QIcon applicationIcon();

}  // namespace arvenhold::skin
