#include "dialogs/OverlayDialog.h"

#include "dialogs/DialogBackdrop.h"
#include "skin/SkinGeometry.h"
#include "skin/SkinPictures.h"
#include "skin/WindowAccessible.h"

#include <QHideEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QShowEvent>

namespace arvenhold::dialogs {
namespace {

constexpr QSize dialogSize = skin::geometry::windowSize;

}  // namespace

OverlayDialog::OverlayDialog(std::function<QString()> title, QAccessible::Role role, const OverlayPictures& pictures,
                             QRect buttonPlace, const skin::Clock* clock, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint),
      title_(std::move(title)),
      scene_(dialogSize),
      dispatcher_(scene_),
      animator_(scene_, clock ? *clock : steadyClock_) {
    setWindowTitle(title_());
    skin::setWindowRole(*this, role);
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(dialogSize);

    const QRectF buttonRect(buttonPlace);
    addImage(QStringLiteral("Main_FORM"), QRectF(QPointF(0, 0), dialogSize), pictures.background, 1);
    applyOn_ = &addImage(QStringLiteral("ApplyOnIMG"), buttonRect, pictures.buttonHover, 0);
    applyPress_ = &addImage(QStringLiteral("ApplyPressIMG"), buttonRect, pictures.buttonPressed, 0);
    skin::MouseHandlers& button = addImage(QStringLiteral("ApplyButton"), buttonRect, QString(), 0).handlers();
    button.enter = [this] { ApplyButtonMouseEnter(); };
    button.leave = [this] { ApplyButtonMouseLeave(); };
    button.down = [this](Qt::MouseButton, QPointF) { ApplyButtonMouseDown(); };
    button.up = [this](Qt::MouseButton, QPointF) { ApplyButtonMouseUp(); };

    sceneWidget_ = new skin::SceneWidget(scene_, dispatcher_, animator_, this);
    setFocusProxy(sceneWidget_);
}

void OverlayDialog::setBackdrop(std::function<QPixmap()> copyBeneath) {
    backdrop_ = new DialogBackdrop(std::move(copyBeneath), *this);
    if (isVisible()) backdrop_->start();
}

void OverlayDialog::paintEvent(QPaintEvent*) {
    if (!backdrop_) return;
    QPainter painter(this);
    backdrop_->paint(painter);
}

// The title follows the language of the moment; the dialog takes the keys
// with no button focused yet, so the first Tab reaches the first button.
void OverlayDialog::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (backdrop_) backdrop_->start();
    if (event->spontaneous()) return;
    setWindowTitle(title_());
    scene_.focus().clear();
    raise();
    activateWindow();
    sceneWidget_->setFocus(Qt::ActiveWindowFocusReason);
    skin::announceWindow(*this, true);
}

void OverlayDialog::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (backdrop_) backdrop_->stop();
    if (event->spontaneous()) return;
    skin::announceWindow(*this, false);
    if (QWidget* beneath = parentWidget(); beneath && beneath->isVisible()) beneath->activateWindow();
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
