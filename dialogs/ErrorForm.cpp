#include "dialogs/ErrorForm.h"

#include "dialogs/DialogPictures.h"
#include "skin/SkinGeometry.h"

#include <QShowEvent>

namespace arvenhold::dialogs {

TForm3::TForm3(std::function<QPoint()> mainWindowPosition, std::function<void()> closeMainWindow, QWidget* parent,
               const skin::Clock* clock)
    : OverlayDialog(QStringLiteral("Form3"),
                    {pictures::errorBackground, pictures::errorOkHover, pictures::errorOkPressed}, skin::geometry::errorOkButton,
                    clock, parent),
      mainWindowPosition_(std::move(mainWindowPosition)),
      closeMainWindow_(std::move(closeMainWindow)) {}

void TForm3::showEvent(QShowEvent* event) {
    if (!event->spontaneous()) FormShow();
    OverlayDialog::showEvent(event);
}

void TForm3::FormShow() { move(mainWindowPosition_()); }

void TForm3::applyReleased() { closeMainWindow_(); }

}  // namespace arvenhold::dialogs
