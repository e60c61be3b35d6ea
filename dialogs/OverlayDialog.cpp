/*
 * Builds a fixed-size frameless window from images stacked in a scene, and turns pointer and key
 * input into fades and subclass actions. A pointer release and a keyboard activation of the button
 * both end in applyReleased, but only the pointer path touches the pressed look. The constructor
 * fills the scene first, so controls that a subclass adds come later in it.
 */
#include "dialogs/OverlayDialog.h"

#include "skin/SkinGeometry.h"
#include "skin/SkinPictures.h"

#include <QKeyEvent>

namespace arvenhold::dialogs {
namespace {

constexpr QSize dialogSize = skin::geometry::windowSize;

}  // namespace

// The scene and the fallback clock are declared before the dispatcher and the animator, which are
// built from them; that order in the class has to stay.
OverlayDialog::OverlayDialog(const QString& caption, const OverlayPictures& pictures, QRect buttonPlace,
                             const skin::Clock* clock, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint),
      scene_(dialogSize),
      dispatcher_(scene_),
      animator_(scene_, clock ? *clock : steadyClock_) {
    setWindowTitle(caption);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(dialogSize);

    const QRectF buttonRect(buttonPlace);
    addImage(QStringLiteral("Main_FORM"), QRectF(QPointF(0, 0), dialogSize), pictures.background, 1);
    applyOn_ = &addImage(QStringLiteral("ApplyOnIMG"), buttonRect, pictures.buttonHover, 0);
    applyPress_ = &addImage(QStringLiteral("ApplyPressIMG"), buttonRect, pictures.buttonPressed, 0);
    // Added after the two looks so that it lies above them and gets the pointer; its own opacity
    // stays 0 while the looks beneath it fade.
    skin::MouseHandlers& button = addImage(QStringLiteral("ApplyButton"), buttonRect, QString(), 0).handlers();
    button.enter = [this] { ApplyButtonMouseEnter(); };
    button.leave = [this] { ApplyButtonMouseLeave(); };
    button.down = [this](Qt::MouseButton, QPointF) { ApplyButtonMouseDown(); };
    button.up = [this](Qt::MouseButton, QPointF) { ApplyButtonMouseUp(); };

    new skin::SceneWidget(scene_, dispatcher_, animator_, this);
}

skin::ImageControl& OverlayDialog::addImage(const QString& name, QRectF rect, const QString& picture, float opacity) {
    return scene_.add<skin::ImageControl>(name, rect, picture.isEmpty() ? QImage() : skin::skinPicture(picture),
                                          opacity, true);
}

void OverlayDialog::AnimateButton(skin::ImageControl& image, float value) {
    animator_.AnimateImage(image, value, fadeSeconds);
}

void OverlayDialog::ApplyButtonMouseEnter() { AnimateButton(*applyOn_, 1); }

// Fades both looks, since a press may still be under way when the pointer leaves.
void OverlayDialog::ApplyButtonMouseLeave() {
    AnimateButton(*applyOn_, 0);
    AnimateButton(*applyPress_, 0);
}

void OverlayDialog::ApplyButtonMouseDown() { AnimateButton(*applyPress_, 1); }

void OverlayDialog::nameButton(std::function<QString()> name) {
    skin::ControlAccess access;
    access.name = std::move(name);
    access.activate = [this] { applyReleased(); };
    scene_.control(QStringLiteral("ApplyButton")).setAccess(std::move(access));
}

void OverlayDialog::keyPressEvent(QKeyEvent* event) {
    // Escape with Shift or another modifier held does not cancel; it goes to QWidget like the
    // other keys.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        escapePressed();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The fade is only started here, so the action runs while the pressed look may still be visible.
void OverlayDialog::ApplyButtonMouseUp() {
    AnimateButton(*applyPress_, 0);
    applyReleased();
}

}  // namespace arvenhold::dialogs
