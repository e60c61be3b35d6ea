/*
 * Shows a fixed connection error and passes a release of its one button to the callback given at
 * construction. The base class builds the button and its fades; the constructor adds the button's
 * spoken name, a readable message area and the focus order. Each showing by the program first
 * moves the dialog to the position the other callback reports.
 */
#include "dialogs/ErrorForm.h"

#include "dialogs/DialogPictures.h"
#include "skin/SkinGeometry.h"

#include <QShowEvent>

namespace arvenhold::dialogs {

TForm3::TForm3(std::function<QPoint()> mainWindowPosition, std::function<void()> closeMainWindow, QWidget* parent,
               const skin::Clock* clock)
    : OverlayDialog(QStringLiteral("Form3"),
                    {pictures::errorBackground, pictures::errorOkHover, pictures::errorOkPressed},
                    skin::geometry::errorOkButton, clock, parent),
      mainWindowPosition_(std::move(mainWindowPosition)),
      closeMainWindow_(std::move(closeMainWindow)) {
    nameButton([] { return QStringLiteral("OK"); });
    // The message is part of the background picture; a screen reader reads it here.
    skin::ControlAccess message;
    message.role = QAccessible::StaticText;
    message.name = [] { return QStringLiteral("Error while connecting to the server! Please, restart the launcher."); };
    skin::Control& area = scene().add<skin::AreaControl>(QStringLiteral("Message"), QRectF(174, 185, 351, 35), false);
    area.setAccess(std::move(message));
    scene().focus().setOrder({&scene().control(QStringLiteral("ApplyButton"))});
}

void TForm3::showEvent(QShowEvent* event) {
    // A spontaneous show event comes from the window system, for example on a restore after
    // minimising, and leaves the dialog where it is.
    if (!event->spontaneous()) FormShow();
    OverlayDialog::showEvent(event);
}

void TForm3::FormShow() { move(mainWindowPosition_()); }

void TForm3::applyReleased() { closeMainWindow_(); }

}  // namespace arvenhold::dialogs
