#include "dialogs/ErrorForm.h"

#include "core/StatusTexts.h"
#include "dialogs/DialogPictures.h"
#include "skin/SkinGeometry.h"

#include <QShowEvent>

namespace arvenhold::dialogs {
namespace {

// What the background picture says, in English whatever the language.
const QString messageText = QStringLiteral("Error while connecting to the server! Please, restart the launcher.");

}  // namespace

TForm3::TForm3(std::function<QPoint()> mainWindowPosition, std::function<void()> closeMainWindow,
               std::function<std::int32_t()> language, QWidget* parent, const skin::Clock* clock)
    : OverlayDialog(
          [language = std::move(language)] {
              return QString::fromStdString(core::textInLanguage(language(), "Ошибка", "Error").value_or("Error"));
          },
          QAccessible::AlertMessage, {pictures::errorBackground, pictures::errorOkHover, pictures::errorOkPressed},
          skin::geometry::errorOkButton, clock, parent),
      mainWindowPosition_(std::move(mainWindowPosition)),
      closeMainWindow_(std::move(closeMainWindow)) {
    nameButton([] { return QStringLiteral("OK"); });
    // The message is part of the background picture; a screen reader reads it here.
    skin::ControlAccess message;
    message.role = QAccessible::StaticText;
    message.name = [] { return messageText; };
    setAccessibleDescription(messageText);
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
