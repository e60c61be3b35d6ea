#pragma once

#include <QImage>

namespace skin {

// The launcher's window icon, 256 x 256: the castle of the main window's scene
// against a red dusk on a rounded dark tile with a gold rim. The system scales
// it down for the taskbar, Alt-Tab and title bars.
QImage applicationIconPicture();

}  // namespace skin
